#include "metaball/model/Utils.h"

#include "engine/graphics/Mesh.h"

#include <cstddef>
#include <cstdint>

namespace sg {

void Utils::DestroyChildren(Transform& parent) {
  std::vector<SceneObject*> doomed;
  doomed.reserve(parent.children().size());
  for (Transform* child : parent.children()) doomed.push_back(&child->gameObject());
  // Detach first, so that the parent is empty at once although destruction waits for the
  // end of the frame.
  for (SceneObject* o : doomed) o->transform().SetParent(nullptr);
  for (SceneObject* o : doomed) Object::Destroy(o);
}

void Utils::ConvertMeshIntoWireFrame(Mesh& mesh) {
  if (mesh.subMeshCount() == 0 || mesh.GetTopology(0) != MeshTopology::Triangles) return;
  const std::vector<uint32_t>& triangles = mesh.GetIndices(0);
  // A trailing incomplete triangle has no edges to draw.
  const std::size_t triangleCount = triangles.size() / 3;
  std::vector<uint32_t> lines(triangleCount * 6);
  for (std::size_t k = 0; k < triangleCount; ++k) {
    const uint32_t a = triangles[3 * k], b = triangles[3 * k + 1], c = triangles[3 * k + 2];
    uint32_t* out = &lines[6 * k];
    out[0] = a;
    out[1] = b;
    out[2] = b;
    out[3] = c;
    out[4] = c;
    out[5] = a;
  }
  mesh.SetIndices(std::move(lines), MeshTopology::Lines, 0);
}

}  // namespace sg
