#pragma once
// Lets this body turn about `axis` through `anchor` relative to the connected body (or the
// world). The angle is 0 at the pose the joint was made in and positive for a turn that
// AngleAxis(angle, axis) describes; with useLimits it stays within [limits.min, limits.max].
// A limit acts from the step in which it is passed, so a fast swing may overshoot it by up to
// one step's turn before it is pushed back.
#include "engine/physics/Joint.h"

class btHingeConstraint;

namespace sg {

class HingeJoint : public Joint {
 public:
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "HingeJoint"; }
  bool useLimits = false;
  JointLimits limits;  ///< degrees, used when useLimits

  /// Current hinge angle in degrees (0 while the joint is not made).
  float angle() const;

 protected:
  std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& body, btRigidBody* connected,
                                                      const Vector3& anchorWorld, const Vector3& axisWorld) override;
  void UpdateConstraint() override;

 private:
  void ApplyLimits(btHingeConstraint& hinge, bool fresh);
};

}  // namespace sg
