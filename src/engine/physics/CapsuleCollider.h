#pragma once
// A capsule collider: a cylinder with hemispherical ends along one local axis. `height` is the
// full length, ends included; a height below 2 × radius gives a sphere. The radius is scaled by
// the larger absolute scale of the two other axes, the height by the scale along its axis.
#include "engine/physics/Collider.h"

namespace sg {

class CapsuleCollider : public Collider {
 public:
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "CapsuleCollider"; }
  Vector3 center{0.0f};  ///< local position of the centre
  float radius = 0.5f;   ///< local radius
  float height = 2.0f;   ///< local full height, ends included
  int direction = 1;     ///< axis of the capsule: 0 x, 1 y, 2 z

  /// World radius and half length of the straight part for a capsule at this scale.
  struct Dimensions {
    float radius = 0.0f;
    float halfSegment = 0.0f;
    int axis = 1;
  };
  static Dimensions Scaled(float radius, float height, int direction, const Vector3& scale);

 protected:
  bool UpdateShape(const Vector3& scale) override;
  Bounds ComputeBounds(const Pose& pose) const override;
  Vector3 shapeCenter() const override { return center; }
};

/// The numbers a capsule shape is made from (shared with the character controller).
Vector4 CapsuleParameters(const CapsuleCollider::Dimensions& d);

/// Bullet shape of a capsule along an axis (shared with the character controller).
std::unique_ptr<btCollisionShape> MakeCapsuleShape(const CapsuleCollider::Dimensions& d);
/// World bounds of a capsule at pose.
Bounds CapsuleBounds(const CapsuleCollider::Dimensions& d, const Collider::Pose& pose);

}  // namespace sg
