#pragma once
// Object templates loaded from assets/templates/NAME.json (the scene file format with one
// root object), each kept in a scene of its own that never runs: its components never wake.
// Loaded on first use and kept for the life of the world.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "engine/io/AssetLoader.h"

namespace sg {

class TemplateLibrary final : public WorldModule {
 public:
  explicit TemplateLibrary(AssetLoader assets);
  ~TemplateLibrary() override;

  /// A template name is a plain file name without extension ("HitEffect", "Cell_Bone").
  static bool IsTemplateName(std::string_view name);
  /// Root object of the named template, loaded on first use (never null); an error (naming
  /// the template file, the object and the field) when it is missing or malformed.
  Result<SceneObject*> Get(World& world, std::string_view name);
  /// Name of the template whose root object this is; empty when it is none.
  std::string NameOf(const SceneObject& object) const;

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<Scene> scene;
    Ref<SceneObject> root;
  };
  AssetLoader _assets;
  std::vector<Entry> _loaded;
  std::vector<std::string> _loading;  ///< names being loaded now: a template that needs itself fails
};

}  // namespace sg
