#include "engine/render/ViewFrustum.h"

#include <glm/glm.hpp>

namespace sg {

ViewFrustum::ViewFrustum(const Matrix4x4& viewProj) {
  // A point is inside where -w <= x, y, z <= w in clip space: each bound is a row sum.
  const glm::mat4 t = glm::transpose(viewProj);
  for (int axis = 0; axis < 3; ++axis) {
    _planes[static_cast<size_t>(axis * 2)] = t[3] + t[axis];
    _planes[static_cast<size_t>(axis * 2 + 1)] = t[3] - t[axis];
  }
}

bool ViewFrustum::Overlaps(const Bounds& box) const {
  for (const Vector4& p : _planes) {
    const Vector3 n(p);
    const float reach = glm::dot(glm::abs(n), box.extents);
    if (glm::dot(n, box.center) + p.w + reach < 0.0f) return false;
  }
  return true;
}

}  // namespace sg
