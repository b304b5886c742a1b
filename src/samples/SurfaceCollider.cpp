/*
 * Reads the surface's mesh at the moment of the call, so it must run after the change it should
 * pass on.
 */
#include "samples/SurfaceCollider.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/MeshCollider.h"
#include "metaball/model/ImplicitSurfaceMeshCreaterBase.h"

namespace sg {

void GiveMeshToCollider(ImplicitSurfaceMeshCreaterBase& surface) {
  if (MeshCollider* collider = surface.gameObject().GetComponent<MeshCollider>()) collider->sharedMesh(surface.Mesh());
}

}  // namespace sg
