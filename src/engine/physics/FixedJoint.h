#pragma once
// Holds this body at its pose relative to the connected body (or the world) as it was when the
// joint was made.
#include "engine/physics/Joint.h"

namespace sg {

class FixedJoint : public Joint {
 protected:
  std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& body, btRigidBody* connected,
                                                      const Vector3& anchorWorld, const Vector3& axisWorld) override;
};

}  // namespace sg
