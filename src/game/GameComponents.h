#pragma once
// Registration of the game's components (call once at start; see ComponentRegistry).
namespace sg {

class ComponentRegistry;

/// Registers the gate run's controller, sensors, gate marker, launch controller and fade.
void RegisterGameComponents(ComponentRegistry& registry);

}  // namespace sg
