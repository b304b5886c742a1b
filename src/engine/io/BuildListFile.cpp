#include "engine/io/BuildListFile.h"

#include "engine/core/World.h"
#include "engine/io/FieldJson.h"
#include "engine/io/SceneFile.h"
#include "engine/io/TemplateLibrary.h"

namespace sg {

std::optional<std::string> BuildListFile::Parse(std::string_view text, std::vector<Entry>& entries) {
  const std::string file(kAssetPath);
  entries.clear();
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::parse_error& e) {
    return file + ": malformed JSON: " + e.what();
  }
  if (!doc.is_object() || doc.size() != 1 || !doc.contains("scenes") || !doc["scenes"].is_array())
    return file + ": expected {\"scenes\": [...]}";

  std::vector<Entry> found;
  const Json& list = doc["scenes"];
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& e = list[i];
    const std::string at = file + ": scene entry " + std::to_string(i) + ": ";
    if (!e.is_object()) return at + "expected an object";
    for (const auto& [key, value] : e.items())
      if (key != "index" && key != "name" && key != "file") return at + "unknown key \"" + key + "\"";
    const bool indexed = e.contains("index") && e["index"].is_number_integer() &&
                         e["index"].get<std::int64_t>() == static_cast<std::int64_t>(i);
    if (!indexed) return at + "needs \"index\": " + std::to_string(i) + " (build indices count from 0 in list order)";
    if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
      return at + "needs a \"name\"";
    if (!e.contains("file") || !e["file"].is_string() || !AssetLoader::IsAssetPath(e["file"].get<std::string>()))
      return at + "needs a \"file\": a path below the asset folder, like \"scenes/Level.json\"";
    Entry entry{e["name"].get<std::string>(), e["file"].get<std::string>()};
    for (const Entry& other : found)
      if (other.name == entry.name) return at + "scene \"" + entry.name + "\" is listed twice";
    found.push_back(std::move(entry));
  }
  entries = std::move(found);
  return std::nullopt;
}

std::optional<std::string> BuildListFile::Register(World& world, const AssetLoader& assets) {
  std::string error;
  std::optional<std::string> text = assets.ReadText(kAssetPath, error);
  if (!text) return error;
  return Register(world, assets, *text);
}

std::optional<std::string> BuildListFile::Register(World& world, const AssetLoader& assets, std::string_view text) {
  std::vector<Entry> entries;
  if (std::optional<std::string> error = Parse(text, entries)) return error;
  world.GetOrAddModule<TemplateLibrary>(assets);
  for (const Entry& s : entries)
    world.buildList().Add(s.name, [assets, path = s.file](World& w, Scene& scene) -> std::optional<std::string> {
      std::string error;
      std::optional<std::string> sceneText = assets.ReadText(path, error);
      if (!sceneText) return error;
      return SceneFile::Load(w, scene, *sceneText, path);
    });
  return std::nullopt;
}

}  // namespace sg
