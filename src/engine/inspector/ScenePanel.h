#pragma once
// The scene inspector: a tool window listing the objects of the loaded scenes as a tree and,
// for the selected object, its components with their fields and editor commands. Field
// drawing and the command list come from outside (the scene-file field declarations and the
// editor command registry), through the hooks below.
#include "engine/core/Object.h"

#include <functional>
#include <string>
#include <vector>

namespace sg {

class Component;
class SceneObject;
class World;

class ScenePanel {
 public:
  bool visible = false;
  Ref<SceneObject> selected;

  /// Draws (and edits) the fields of a component with ImGui calls; none: only type names.
  std::function<void(Component&)> drawFields;
  /// Names of the editor commands a component offers ("CreateMesh", "Rebuild", ...).
  std::function<std::vector<std::string>(Component&)> listCommands;
  /// Runs an editor command of a component.
  std::function<void(Component&, const std::string&)> runCommand;

  /// Draws the window inside an ImGui frame (nothing while hidden).
  void Draw(World& world);

  /// The component's registered type name, else its C++ class name.
  static std::string DisplayName(const Component& component);

 private:
  void DrawTree(SceneObject& object);
  void DrawSelected(SceneObject& object);
};

}  // namespace sg
