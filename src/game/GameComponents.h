#pragma once
// Registration of the game's component types (call once at start; see ComponentRegistry).
namespace sg {

class ComponentRegistry;

/// Registers the gate run's controller, sensors, gate marker, launch controller and fade, and
/// the level scenes' own types: gate shapes and drops, ghost fits, the HUD and the pause overlay.
void RegisterGameComponents(ComponentRegistry& registry);
/// Registers every type a level scene names, layer by layer: the engine's (core with graphics,
/// sound and particles, then physics) and the game's. For programs and tests that run levels
/// without the rest of the executable.
void RegisterLevelSceneTypes(ComponentRegistry& registry);

}  // namespace sg
