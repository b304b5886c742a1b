/*
 * Turns the JSON text of a cells list into Cell records, and holds records made elsewhere to the
 * same rules. Read loads the text and passes it to Parse, which gives back either the whole list
 * or one message. Within Parse a bad field surfaces as JsonFields::Error, and the catch makes it a
 * Failure. Check repeats the radius and parent rules on plain records, so both have to change
 * together.
 */
#include "metaball/io/CellsFile.h"

#include "metaball/io/InputText.h"
#include "metaball/io/JsonFields.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace sg {

Result<std::vector<CellsFile::Cell>> CellsFile::Parse(std::string_view text, std::string_view name) {
  const Result<nlohmann::json> parsed = JsonFields::Parse(text, name);
  if (parsed.HasError()) return Failure{parsed.GetError()};
  const nlohmann::json& root = parsed.Get();
  try {
    const JsonFields top(root, std::string(name));
    top.OnlyKeys({"cells"});
    const auto it = root.find("cells");
    if (it == root.end() || !it->is_array()) return Failure{fmt::format("{}: needs a \"cells\" list", name)};

    std::vector<Cell> cells(it->size());
    for (size_t i = 0; i < cells.size(); ++i) {
      const JsonFields f((*it)[i], fmt::format("{}: cells[{}]", name, i));
      f.OnlyKeys({"position", "radius", "density", "color", "tag", "parent"});
      Cell& c = cells[i];
      c.position = f.Vec3("position");
      c.radius = f.Float("radius");
      if (c.radius < 0.0f) f.Fail("radius", fmt::format("is negative ({})", c.radius));
      c.density = f.Float("density", 1.0f);
      c.color = f.Vec3("color", Vector3(1.0f));
      c.tag = f.String("tag", {});
      const long long parent = f.Integer("parent", -1);
      // Each parent index lies below the cell's own, so a chain of parents cannot loop and a tree
      // can be built in one forward pass. Cell 2 may name 0, 1 or -1, while cell 0 can only be a
      // root. The test runs on the long long, before the cast to int could change an oversized
      // value.
      if (f.Has("parent") && parent != -1 && (parent < 0 || parent >= static_cast<long long>(i))) {
        f.Fail("parent", fmt::format("{} is not an earlier cell (parents come before their children)", parent));
      }
      c.parent = static_cast<int>(parent);
    }
    return cells;
  } catch (const JsonFields::Error& e) {
    return Failure{e.what()};
  }
}

Result<void> CellsFile::Check(const std::vector<Cell>& cells, std::string_view name) {
  const auto finite = [](const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  for (size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    const auto fail = [&](const char* key, const std::string& what) {
      return Failure{fmt::format("{}: cells[{}]: {} {}", name, i, key, what)};
    };
    if (!finite(c.position)) return fail("position", "has a value that is not a finite number");
    // Tested before the sign because NaN < 0 is false, so a NaN radius would pass the next line.
    if (!std::isfinite(c.radius)) return fail("radius", fmt::format("is not a finite number ({})", c.radius));
    if (c.radius < 0.0f) return fail("radius", fmt::format("is negative ({})", c.radius));
    if (!std::isfinite(c.density)) return fail("density", fmt::format("is not a finite number ({})", c.density));
    if (!finite(c.color)) return fail("color", "has a value that is not a finite number");
    if (c.parent != -1 && (c.parent < 0 || static_cast<size_t>(c.parent) >= i)) {
      return fail("parent", fmt::format("{} is not an earlier cell (parents come before their children)", c.parent));
    }
  }
  return {};
}

Result<std::vector<CellsFile::Cell>> CellsFile::Read(const std::filesystem::path& path) {
  const Result<std::string> text = InputText::Read(path);
  if (text.HasError()) return Failure{text.GetError()};
  return Parse(text.Get(), path.string());
}

}  // namespace sg
