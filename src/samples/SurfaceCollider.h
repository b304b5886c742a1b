#pragma once
// The one rule both dungeons follow after a rebuild: the mesh collider on the surface's own
// object (when it has one) takes the surface's current mesh, so that later rays and the
// character controller meet what is drawn.
namespace sg {

class ImplicitSurfaceMeshCreaterBase;

/// Hands surface's current mesh to the mesh collider on its object; nothing without one.
void GiveMeshToCollider(ImplicitSurfaceMeshCreaterBase& surface);

}  // namespace sg
