#pragma once
// A box collider: `size` in the object's local units around `center`, scaled by the object's
// scale along each of its axes.
#include "engine/physics/Collider.h"

namespace sg {

class BoxCollider : public Collider {
 public:
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "BoxCollider"; }
  Vector3 center{0.0f};  ///< local position of the box's centre
  Vector3 size{1.0f};    ///< full local size on each axis

 protected:
  bool UpdateShape(const Vector3& scale) override;
  Bounds ComputeBounds(const Pose& pose) const override;
  Vector3 shapeCenter() const override { return center; }
};

}  // namespace sg
