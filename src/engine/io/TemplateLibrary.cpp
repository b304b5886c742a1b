/*
 * Turns template names into root objects, building each from its JSON file and answering later
 * requests from a cache. Get can re-enter itself through SceneFile::Load when a template uses
 * another, so _loading is a stack of the builds in progress. Only a template with exactly one root
 * enters _loaded.
 */
#include "engine/io/TemplateLibrary.h"

#include "engine/io/JsonText.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/io/SceneFile.h"

namespace sg {

TemplateLibrary::TemplateLibrary(AssetLoader assets) : _assets(std::move(assets)) {}
TemplateLibrary::~TemplateLibrary() = default;

// The name becomes part of a path, so separators are refused: "Cell_Bone" passes, "a/b" and ".x"
// do not.
bool TemplateLibrary::IsTemplateName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ' ';
  });
}

Result<SceneObject*> TemplateLibrary::Get(World& world, std::string_view name) {
  for (const Entry& e : _loaded)
    if (e.name == name) return e.root.get();
  if (!IsTemplateName(name)) return Failure{JsonText::TextExcerpt(name) + " is not a template name"};
  // If A uses B and B uses A, _loading holds both when A is requested again, and the recursion
  // ends here.
  if (std::find(_loading.begin(), _loading.end(), name) != _loading.end())
    return Failure{"template " + JsonText::TextExcerpt(name) + " contains itself"};
  const std::string file = "templates/" + std::string(name) + ".json";
  const Result<std::string> text = _assets.ReadText(file);
  if (text.HasError()) return Failure{text.GetError()};

  auto scene = std::make_unique<Scene>(std::string(name), -1);
  _loading.emplace_back(name);
  world.BeginBuild(scene.get());
  const Result<void> loaded = SceneFile::Load(world, *scene, text.Get(), file);
  world.EndBuild();
  // Popped before the error check, or a failed template would later be reported as containing
  // itself.
  _loading.pop_back();
  // On failure the half-built objects go with the scene; they never woke.
  if (loaded.HasError()) return Failure{loaded.GetError()};
  const std::vector<SceneObject*> roots = scene->GetRootGameObjects();
  if (roots.size() != 1)
    return Failure{file + ": a template has one root object, this one has " + std::to_string(roots.size())};
  SceneObject* root = roots.front();
  _loaded.push_back({std::string(name), std::move(scene), root});
  return root;
}

// Compares addresses, so a clone or a child of the root gives an empty name.
std::string TemplateLibrary::NameOf(const SceneObject& object) const {
  for (const Entry& e : _loaded)
    if (e.root.get() == &object) return e.name;
  return {};
}

}  // namespace sg
