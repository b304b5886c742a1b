#include "metaball/io/CellsFile.h"

#include "metaball/io/InputText.h"
#include "metaball/io/JsonFields.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sg {

std::string CellsFile::Parse(std::string_view text, std::string_view name, std::vector<Cell>& out) {
  nlohmann::json root;
  if (std::string message = JsonFields::Parse(text, name, root); !message.empty()) return message;
  try {
    const JsonFields top(root, std::string(name));
    top.OnlyKeys({"cells"});
    const auto it = root.find("cells");
    if (it == root.end() || !it->is_array()) return fmt::format("{}: needs a \"cells\" list", name);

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
      if (f.Has("parent") && parent != -1 && (parent < 0 || parent >= static_cast<long long>(i))) {
        f.Fail("parent", fmt::format("{} is not an earlier cell (parents come before their children)", parent));
      }
      c.parent = static_cast<int>(parent);
    }
    out = std::move(cells);
  } catch (const JsonFields::Error& e) {
    return e.what();
  }
  return {};
}

std::string CellsFile::Read(const std::filesystem::path& path, std::vector<Cell>& out) {
  std::string text;
  if (std::string message = InputText::Read(path, text); !message.empty()) return message;
  return Parse(text, path.string(), out);
}

}  // namespace sg
