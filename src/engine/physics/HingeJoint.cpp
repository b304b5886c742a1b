#include "engine/physics/HingeJoint.h"

#include "engine/core/Fields.h"

#include "engine/math/Mathf.h"
#include "engine/physics/BulletMath.h"

#include <btBulletDynamicsCommon.h>

namespace sg {

std::unique_ptr<btTypedConstraint> HingeJoint::CreateConstraint(btRigidBody& body, btRigidBody* connected,
                                                                const Vector3& anchorWorld, const Vector3& axisWorld) {
  // Bullet turns a hinge about the z axis of its frames: build one world frame at the anchor
  // with z along the axis and express it in both bodies, so that the angle starts at 0.
  const btVector3 z = bt::ToBt(axisWorld);
  btVector3 x;
  btVector3 unused;
  btPlaneSpace1(z, x, unused);
  x.normalize();
  const btVector3 y = z.cross(x);
  const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  const btTransform frame(basis, bt::ToBt(anchorWorld));
  // The world side is Bullet's fixed body (identity pose), so its frame is the world frame.
  btRigidBody& other = connected != nullptr ? *connected : btTypedConstraint::getFixedBody();
  const btTransform inBody = body.getWorldTransform().inverse() * frame;
  const btTransform inOther = other.getWorldTransform().inverse() * frame;
  auto hinge = std::make_unique<btHingeConstraint>(body, other, inBody, inOther, false);
  // A stop pushes back most of a step's overshoot (the world's 0.2 lets a fast bend run on).
  hinge->setParam(BT_CONSTRAINT_STOP_ERP, 0.9f, 5);
  ApplyLimits(*hinge, true);
  return hinge;
}

void HingeJoint::UpdateConstraint() {
  if (auto* hinge = static_cast<btHingeConstraint*>(constraint())) ApplyLimits(*hinge, false);
}

void HingeJoint::ApplyLimits(btHingeConstraint& hinge, bool fresh) {
  const bool applied = SettingsApplied(Vector4(useLimits ? 1.0f : 0.0f, limits.min, limits.max, 0.0f));
  if (applied && !fresh) return;
  // A lower limit above the upper one means no limit to Bullet. The stop corrects with its
  // whole error and does not bounce: with Bullet's defaults (a third of the error, a full
  // bounce) the tentacles' light bones ran on to 180 degrees. What a step still overshoots,
  // the step turns back (PhysicsWorld::Impl::HoldHingeLimits).
  if (useLimits)
    hinge.setLimit(limits.min * Mathf::Deg2Rad, limits.max * Mathf::Deg2Rad, 0.9f, 1.0f, 0.0f);
  else
    hinge.setLimit(1.0f, -1.0f);
}

float HingeJoint::angle() const {
  auto* hinge = static_cast<btHingeConstraint*>(constraint());
  return hinge != nullptr ? hinge->getHingeAngle() * Mathf::Rad2Deg : 0.0f;
}

void HingeJoint::VisitFields(FieldVisitor& v) {
  Joint::VisitFields(v);
  v.Field("useLimits", useLimits);
  v.Field("limits", limits);
}

}  // namespace sg
