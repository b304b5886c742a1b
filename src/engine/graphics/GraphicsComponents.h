#pragma once
// Registration of the renderer data components (call once at start; see ComponentRegistry).
namespace sg {

class ComponentRegistry;

/// Registers the mesh filter, renderers, camera, light and the overlay's canvas, images and joystick, and the orbiting viewer.
void RegisterGraphicsComponents(ComponentRegistry& registry);

}  // namespace sg
