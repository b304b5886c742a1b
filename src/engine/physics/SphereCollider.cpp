/*
 * Gives the collision shape and the bounding box one common radius: UpdateShape and ComputeBounds
 * both take it from ScaledRadius, so they grow alike.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Fields.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace sg {

float SphereCollider::ScaledRadius(float r, const Vector3& scale) {
  const Vector3 s = glm::abs(scale);
  // Radius 0.5 under scale (1, -3, 2) gives 0.5 * 3 = 1.5.
  return std::abs(r) * std::max({s.x, s.y, s.z});
}

bool SphereCollider::UpdateShape(const Vector3& scale) {
  const float r = ScaledRadius(radius, scale);
  if (ShapeMadeFrom(Vector4(r, 0.0f, 0.0f, 0.0f))) return false;
  // A radius of zero leaves the collider without a shape.
  ReplaceShape(r > 0.0f ? std::make_unique<btSphereShape>(r) : nullptr);
  return true;
}

Bounds SphereCollider::ComputeBounds(const Pose& pose) const {
  Bounds b;
  b.center = pose.position;
  b.extents = Vector3(ScaledRadius(radius, pose.scale));
  return b;
}

void SphereCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v.Field("center", center);
  v.Field("radius", radius);
}

}  // namespace sg
