#pragma once
// A sphere collider. Its radius is scaled by the largest absolute scale component of the
// object (a sphere stays a sphere under non-uniform scale).
#include "engine/physics/Collider.h"

namespace sg {

class SphereCollider : public Collider {
 public:
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "SphereCollider"; }
  Vector3 center{0.0f};  ///< local position of the centre
  float radius = 0.5f;   ///< local radius

  /// The radius in world units.
  static float ScaledRadius(float radius, const Vector3& scale);

 protected:
  bool UpdateShape(const Vector3& scale) override;
  Bounds ComputeBounds(const Pose& pose) const override;
  Vector3 shapeCenter() const override { return center; }
};

}  // namespace sg
