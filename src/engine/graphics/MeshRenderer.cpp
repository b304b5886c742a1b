/*
 * Finds the mesh to draw through the MeshFilter on the same object and carries that mesh's local
 * box into world space. Nothing is cached here, so a swapped mesh or a moved transform counts from
 * the next call.
 */
#include "engine/graphics/MeshRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Matrix.h"

namespace sg {

MeshPtr MeshRenderer::drawnMesh() const {
  const MeshFilter* f = gameObject().GetComponent<MeshFilter>();
  return f != nullptr ? f->sharedMesh() : nullptr;
}

Bounds MeshRenderer::bounds() const {
  const MeshPtr mesh = drawnMesh();
  const Matrix4x4 m = transform().localToWorldMatrix();
  // Without a mesh the bounds are a single point at the object's position.
  if (mesh == nullptr) return Bounds(Mat::MultiplyPoint3x4(m, Vector3(0.0f)), Vector3(0.0f));
  // The eight corners of the mesh box, carried to world space.
  const Bounds& b = mesh->bounds();
  Bounds out(Mat::MultiplyPoint3x4(m, b.center), Vector3(0.0f));
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick the sign on x, y and z: i = 5 gives (+x, -y, +z). Under rotation
    // any corner may be the outermost, so all eight are tried.
    const Vector3 corner = b.center + Vector3((i & 1) ? b.extents.x : -b.extents.x,
                                              (i & 2) ? b.extents.y : -b.extents.y,
                                              (i & 4) ? b.extents.z : -b.extents.z);
    out.Encapsulate(Mat::MultiplyPoint3x4(m, corner));
  }
  return out;
}

}  // namespace sg
