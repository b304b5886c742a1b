#pragma once
// The inspector's view of declared fields: editable widgets for numbers, flags, vectors and
// colours, text for everything else (references by object name, lists by their size).
namespace sg {

class Component;
class ComponentRegistry;
class ScenePanel;

/// Points the inspector's hooks at the field visitor and at the registry's editor commands.
void ConnectScenePanel(ScenePanel& inspector, const ComponentRegistry& registry);

}  // namespace sg
