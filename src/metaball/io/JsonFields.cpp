/*
 * Reads typed values out of one JSON object and throws Error at the first that does not fit. The
 * constructor refuses anything but an object, so later lookups can rely on one. The typed readers
 * look up their key through Find, use the fallback when it is absent and report a wrong type
 * through Fail, which adds the location and key. The object is held by reference, so the parsed
 * document must outlive the reader. Parse stands apart: it returns a Failure instead of throwing.
 */
#include "metaball/io/JsonFields.h"

#include "engine/io/JsonText.h"

#include <fmt/format.h>

#include <cmath>

namespace sg {
namespace {

// A JSON number as a float, or none when it is no number or not finite as a float.
std::optional<float> ToFloat(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  const double d = value.get<double>();
  const float f = static_cast<float>(d);
  // Both widths are tested because 1e300 is finite as a double but lies outside the range of a
  // float.
  if (!std::isfinite(d) || !std::isfinite(f)) return std::nullopt;
  return f;
}

}  // namespace

Result<nlohmann::json> JsonFields::Parse(std::string_view text, std::string_view name) {
  Result<nlohmann::json> doc = JsonText::Parse<nlohmann::json>(text);
  if (doc.HasError()) return Failure{fmt::format("{}: {}", name, doc.GetError())};
  return doc;
}

JsonFields::JsonFields(const nlohmann::json& object, std::string where) : _object(object), _where(std::move(where)) {
  if (!_object.is_object()) throw Error(fmt::format("{}: is not an object", _where));
}

void JsonFields::OnlyKeys(std::initializer_list<const char*> allowed) const {
  for (const auto& [key, value] : _object.items()) {
    bool known = false;
    for (const char* a : allowed) known = known || key == a;
    if (!known) throw Error(fmt::format("{}: unknown key {}", _where, JsonText::Excerpt(nlohmann::json(key))));
  }
}

bool JsonFields::Has(const char* key) const { return Find(key) != nullptr; }

const nlohmann::json* JsonFields::Find(const char* key) const {
  // The returned pointer leads into the document itself and holds only while that stays alive and
  // unchanged.
  const auto it = _object.find(key);
  return it == _object.end() ? nullptr : &*it;
}

void JsonFields::Fail(const char* key, const std::string& what) const {
  throw Error(fmt::format("{}: {} {}", _where, key, what));
}

float JsonFields::Float(const char* key, std::optional<float> fallback) const {
  const nlohmann::json* value = Find(key);
  if (value == nullptr) {
    if (!fallback) Fail(key, "is missing");
    // Fail does not return, so the fallback is known to hold a value here.
    return *fallback;
  }
  // Only an absent key takes the fallback. An explicit null is no number and fails, unlike in
  // Integer.
  const std::optional<float> f = ToFloat(*value);
  if (!f) Fail(key, fmt::format("is not a finite number ({})", JsonText::Excerpt(*value)));
  return *f;
}

Vector3 JsonFields::Vec3(const char* key, std::optional<Vector3> fallback) const {
  const nlohmann::json* value = Find(key);
  if (value == nullptr) {
    if (!fallback) Fail(key, "is missing");
    return *fallback;
  }
  // The size is settled before any element is indexed; a list of 2 or 4 numbers is refused, not
  // padded or cut.
  if (!value->is_array() || value->size() != 3)
    Fail(key, fmt::format("is not a list of 3 numbers ({})", JsonText::Excerpt(*value)));
  Vector3 v;
  for (int k = 0; k < 3; ++k) {
    const std::optional<float> f = ToFloat((*value)[static_cast<size_t>(k)]);
    if (!f) Fail(key, fmt::format("has a value that is not a finite number ({})", JsonText::Excerpt(*value)));
    v[k] = *f;
  }
  return v;
}

bool JsonFields::Bool(const char* key, bool fallback) const {
  const nlohmann::json* value = Find(key);
  if (value == nullptr) return fallback;
  if (!value->is_boolean()) Fail(key, fmt::format("is not true or false ({})", JsonText::Excerpt(*value)));
  return value->get<bool>();
}

std::string JsonFields::String(const char* key, const std::string& fallback) const {
  const nlohmann::json* value = Find(key);
  if (value == nullptr) return fallback;
  if (!value->is_string()) Fail(key, fmt::format("is not a string ({})", JsonText::Excerpt(*value)));
  return value->get<std::string>();
}

long long JsonFields::Integer(const char* key, long long fallback) const {
  const nlohmann::json* value = Find(key);
  if (value == nullptr || value->is_null()) return fallback;
  // The test goes by how the number is written: 2 passes, but 2.0 is parsed as a floating-point
  // value and refused.
  if (!value->is_number_integer()) Fail(key, fmt::format("is not an integer ({})", JsonText::Excerpt(*value)));
  return value->get<long long>();
}

}  // namespace sg
