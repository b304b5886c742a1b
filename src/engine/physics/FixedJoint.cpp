/*
 * Welds two bodies by expressing one shared world frame in both, which makes their current
 * relative pose the rest pose.
 */
#include "engine/physics/FixedJoint.h"

#include "engine/physics/BulletMath.h"

#include <btBulletDynamicsCommon.h>

namespace sg {

std::unique_ptr<btTypedConstraint> FixedJoint::CreateConstraint(btRigidBody& body, btRigidBody* connected,
                                                                const Vector3& anchorWorld, const Vector3&) {
  // One frame at the anchor, turned like this body, seen from both sides.
  btTransform frame = body.getWorldTransform();
  frame.setOrigin(bt::ToBt(anchorWorld));
  // Without rotation, a body at x = 2 and an anchor at x = 5 give a local origin of x = 3.
  const btTransform inBody = body.getWorldTransform().inverse() * frame;
  btRigidBody& other = connected != nullptr ? *connected : btTypedConstraint::getFixedBody();
  const btTransform inOther = other.getWorldTransform().inverse() * frame;
  return std::make_unique<btFixedConstraint>(body, other, inBody, inOther);
}

}  // namespace sg
