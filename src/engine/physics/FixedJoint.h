#pragma once
// Holds this body at its pose relative to the connected body (or the world) as it was when the
// joint was made. Welded to a kinematic body that code moves, it runs up to that body's motion
// in one step ahead of or behind it (the kinematic body is already at its new pose when the
// step solves the weld).
#include "engine/physics/Joint.h"

namespace sg {

class FixedJoint : public Joint {
 public:
  std::string TypeName() const override { return "FixedJoint"; }

 protected:
  std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& body, btRigidBody* connected,
                                                      const Vector3& anchorWorld, const Vector3& axisWorld) override;
};

}  // namespace sg
