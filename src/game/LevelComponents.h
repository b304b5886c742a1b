#pragma once
// Registration of the level scenes' own component types (call once at start).
namespace sg {

class ComponentRegistry;

/// Registers GateShape, GateDrop and GameHud.
void RegisterLevelComponents(ComponentRegistry& registry);

}  // namespace sg
