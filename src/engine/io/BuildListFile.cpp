/*
 * Turns the build list text into scene entries and registers them with the world. The shorter
 * Register reads the text and hands it to the other, which parses the whole list before it changes
 * the world. Scene files are not opened here but by the callbacks stored with the entries, so a
 * missing or broken one shows up only when its scene is built.
 */
#include "engine/io/BuildListFile.h"

#include "engine/core/World.h"
#include "engine/io/FieldJson.h"
#include "engine/io/JsonText.h"
#include "engine/io/SceneFile.h"
#include "engine/io/TemplateLibrary.h"

namespace sg {

// Stops at the first fault and returns no partial list; messages carry the entry's position
// counted from 0.
Result<std::vector<BuildListFile::Entry>> BuildListFile::Parse(std::string_view text) {
  const std::string file(kAssetPath);
  const Result<Json> parsed = JsonText::Parse<Json>(text);
  if (parsed.HasError()) return Failure{file + ": " + parsed.GetError()};
  const Json& doc = parsed.Get();
  if (!doc.is_object() || doc.size() != 1 || !doc.contains("scenes") || !doc["scenes"].is_array())
    return Failure{file + ": expected {\"scenes\": [...]}"};

  std::vector<Entry> found;
  const Json& list = doc["scenes"];
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& e = list[i];
    const std::string at = file + ": scene entry " + std::to_string(i) + ": ";
    if (!e.is_object()) return Failure{at + "expected an object"};
    // Unknown keys are refused before the required ones are checked, so a misspelled "file" is
    // reported by the name it was given.
    for (const auto& [key, value] : e.items())
      if (key != "index" && key != "name" && key != "file") return Failure{at + "unknown key " + JsonText::Excerpt(Json(key))};
    // The order matters: get is reached only once the key exists and holds an integer. The index
    // must equal the position, so the second entry needs 1; a gap, a repeat or a reordering is an
    // error.
    const bool indexed = e.contains("index") && e["index"].is_number_integer() &&
                         e["index"].get<std::int64_t>() == static_cast<std::int64_t>(i);
    if (!indexed)
      return Failure{at + "needs \"index\": " + std::to_string(i) + " (build indices count from 0 in list order)"};
    if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
      return Failure{at + "needs a \"name\""};
    if (!e.contains("file") || !e["file"].is_string() || !AssetLoader::IsAssetPath(e["file"].get<std::string>()))
      return Failure{at + "needs a \"file\": a path below the asset folder, like \"scenes/Level.json\""};
    Entry entry{e["name"].get<std::string>(), e["file"].get<std::string>()};
    // Only names must be unique; two entries may share one scene file.
    for (const Entry& other : found)
      if (other.name == entry.name)
        return Failure{at + "scene " + JsonText::TextExcerpt(entry.name) + " is listed twice"};
    found.push_back(std::move(entry));
  }
  return found;
}

Result<void> BuildListFile::Register(World& world, const AssetLoader& assets) {
  const Result<std::string> text = assets.ReadText(kAssetPath);
  if (text.HasError()) return Failure{text.GetError()};
  return Register(world, assets, text.Get());
}

Result<void> BuildListFile::Register(World& world, const AssetLoader& assets, std::string_view text) {
  const Result<std::vector<Entry>> entries = Parse(text);
  if (entries.HasError()) return Failure{entries.GetError()};
  // Comes after the parse check, so a malformed list leaves the world without a new module.
  world.GetOrAddModule<TemplateLibrary>(assets);
  // The callback runs after Register has returned, so it holds its own copies of the loader and
  // the path instead of references to the local entries. It reads the scene file anew on every
  // call, and the path is also handed to SceneFile::Load.
  for (const Entry& s : entries.Get())
    world.buildList().Add(s.name, [assets, path = s.file](World& w, Scene& scene) -> Result<void> {
      const Result<std::string> sceneText = assets.ReadText(path);
      if (sceneText.HasError()) return Failure{sceneText.GetError()};
      return SceneFile::Load(w, scene, sceneText.Get(), path);
    });
  return {};
}

}  // namespace sg
