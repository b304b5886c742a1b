#pragma once
// Typed, checked reads of the fields of one JSON object, shared by the input file readers.
// A bad field raises JsonFields::Error whose text names the item and the key; the readers
// turn it into their message.
#include "engine/core/Result.h"
#include "engine/math/Vector.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sg {

class JsonFields {
 public:
  /// A field that is missing, of the wrong type, not finite or otherwise out of its range.
  struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  /// Parses a whole JSON text; the error reads "<name>: not valid JSON (<where and why>)".
  static Result<nlohmann::json> Parse(std::string_view text, std::string_view name);

  /// Reads the fields of object, which must be a JSON object; where ("cells[3]") prefixes messages.
  JsonFields(const nlohmann::json& object, std::string where);

  /// Raises unless every key of the object is one of allowed (catches misspelt keys).
  void OnlyKeys(std::initializer_list<const char*> allowed) const;
  bool Has(const char* key) const;
  /// A finite float (also in single precision); fallback when missing, or required without one.
  float Float(const char* key, std::optional<float> fallback = std::nullopt) const;
  /// A list of three finite floats.
  Vector3 Vec3(const char* key, std::optional<Vector3> fallback = std::nullopt) const;
  bool Bool(const char* key, bool fallback) const;
  std::string String(const char* key, const std::string& fallback) const;
  /// An integer, or fallback when missing or null.
  long long Integer(const char* key, long long fallback) const;

  /// Raises an Error "<where>: <key> <what>".
  [[noreturn]] void Fail(const char* key, const std::string& what) const;

 private:
  const nlohmann::json* Find(const char* key) const;

  const nlohmann::json& _object;
  std::string _where;
};

}  // namespace sg
