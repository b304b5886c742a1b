#pragma once
// Registration of the touch-driven blobs (call once at start; see ComponentRegistry).
namespace sg {

class ComponentRegistry;

/// Registers the jelly slime and its dome mesh, the draggable metaball, the shader metaball and its ground shadow, the one-off mesh build and the screen hint.
void RegisterBlobComponents(ComponentRegistry& registry);

}  // namespace sg
