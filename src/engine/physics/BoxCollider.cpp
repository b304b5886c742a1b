#include "engine/physics/BoxCollider.h"

#include "engine/core/Fields.h"

#include "engine/physics/BulletMath.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

namespace sg {

bool BoxCollider::UpdateShape(const Vector3& scale) {
  const Vector3 half = glm::abs(scale * size) * 0.5f;
  if (ShapeMadeFrom(Vector4(half, 0.0f))) return false;
  if (half.x <= 0.0f && half.y <= 0.0f && half.z <= 0.0f) {
    ReplaceShape(nullptr);
    return true;
  }
  // Bullet rounds a box's edges by its margin (kept inside the size): keep it small next to
  // the box so that thin boxes stay boxes.
  constexpr float kMaxMargin = 0.04f;
  auto box = std::make_unique<btBoxShape>(bt::ToBt(half));
  box->setMargin(std::min(kMaxMargin, 0.5f * std::min({half.x, half.y, half.z})));
  ReplaceShape(std::move(box));
  return true;
}

Bounds BoxCollider::ComputeBounds(const Pose& pose) const {
  return RotatedBox(pose.position, pose.rotation, glm::abs(pose.scale * size) * 0.5f);
}

void BoxCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v.Field("center", center);
  v.Field("size", size);
}

}  // namespace sg
