/*
 * Turns a capsule's local settings and scale into world dimensions, from which both the Bullet
 * shape and the bounds are made, so the two agree. The shape is rebuilt when those dimensions
 * change; the bounds are worked out afresh on each call.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Fields.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace sg {

CapsuleCollider::Dimensions CapsuleCollider::Scaled(float r, float h, int dir, const Vector3& scale) {
  Dimensions d;
  d.axis = std::clamp(dir, 0, 2);
  const Vector3 s = glm::abs(scale);
  const float across = std::max(s[(d.axis + 1) % 3], s[(d.axis + 2) % 3]);
  d.radius = std::abs(r) * across;
  // Radius 0.5, height 2 and scale (1, 3, 2) along y give radius 1 and halfSegment 0.5 * 2 * 3 - 1
  // = 2.
  d.halfSegment = std::max(0.0f, 0.5f * std::abs(h) * s[d.axis] - d.radius);
  return d;
}

Vector4 CapsuleParameters(const CapsuleCollider::Dimensions& d) {
  return Vector4(d.radius, d.halfSegment, static_cast<float>(d.axis), 0.0f);
}

std::unique_ptr<btCollisionShape> MakeCapsuleShape(const CapsuleCollider::Dimensions& d) {
  // A capsule without radius has no shape, and UpdateShape then stores null.
  if (d.radius <= 0.0f) return nullptr;
  const float segment = 2.0f * d.halfSegment;
  switch (d.axis) {
    case 0: return std::make_unique<btCapsuleShapeX>(d.radius, segment);
    case 2: return std::make_unique<btCapsuleShapeZ>(d.radius, segment);
    default: return std::make_unique<btCapsuleShape>(d.radius, segment);
  }
}

Bounds CapsuleBounds(const CapsuleCollider::Dimensions& d, const Collider::Pose& pose) {
  Vector3 axis(0.0f);
  axis[d.axis] = d.halfSegment;
  const Vector3 tip = glm::abs(pose.rotation * axis);
  Bounds b;
  b.center = pose.position;
  // The capsule is its middle segment grown by the radius, so its box is the turned segment's box
  // grown likewise.
  b.extents = tip + Vector3(d.radius);
  return b;
}

bool CapsuleCollider::UpdateShape(const Vector3& scale) {
  const Dimensions d = Scaled(radius, height, direction, scale);
  if (ShapeMadeFrom(CapsuleParameters(d))) return false;
  ReplaceShape(MakeCapsuleShape(d));
  return true;
}

Bounds CapsuleCollider::ComputeBounds(const Pose& pose) const {
  return CapsuleBounds(Scaled(radius, height, direction, pose.scale), pose);
}

void CapsuleCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v.Field("center", center);
  v.Field("radius", radius);
  v.Field("height", height);
  v.Field("direction", direction);
}

}  // namespace sg
