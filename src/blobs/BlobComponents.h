#pragma once
// Registration of the touch-driven blobs (call once at start; see ComponentRegistry).
namespace sg {

class ComponentRegistry;

/// Registers the jelly slime, the draggable metaball, the shader metaball and the screen hint.
void RegisterBlobComponents(ComponentRegistry& registry);

}  // namespace sg
