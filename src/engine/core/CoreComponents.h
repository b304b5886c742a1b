#pragma once
// Registration of the component types of engine_core, every folder of it (call once at start;
// see ComponentRegistry).
namespace sg {

class ComponentRegistry;

/// Registers Marker, the graphics components (mesh filters and renderers, cameras, lights,
/// the overlay's canvas, raycaster, images and joystick, the orbit camera, the HUD hint), AudioSource,
/// ParticleSystem and Animator.
void RegisterEngineCoreComponents(ComponentRegistry& registry);

}  // namespace sg
