#pragma once
// Registration of the level scenes' own component types (call once at start).
namespace sg {

class ComponentRegistry;

/// Registers GateShape, GateDrop and GameHud.
void RegisterLevelComponents(ComponentRegistry& registry);
/// Registers every type a level scene names, layer by layer: the engine's (core, graphics,
/// sound and particles, physics), the game flow's and the levels' own. For programs and
/// tests that run levels without the rest of the executable.
void RegisterLevelSceneTypes(ComponentRegistry& registry);

}  // namespace sg
