/*
 * Ties a joint to its record in the physics world, entered on waking and removed on destruction;
 * the handle is the only way to the constraint.
 */
#include "engine/physics/Joint.h"

#include "engine/core/Fields.h"
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

namespace sg {

Joint::Joint() = default;

Joint::~Joint() {
  if (_handle.valid()) _handle.world->Remove(*this);
}

void Joint::Awake() {
  if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->Add(*this);
}

btTypedConstraint* Joint::constraint() const {
  // The record keeps ownership, and a rebuild replaces the constraint, so don't store this
  // pointer.
  return _handle.valid() ? _handle.world->Record(*this).constraint.get() : nullptr;
}

bool Joint::SettingsApplied(const Vector4& settings) {
  // A new record holds NaN, which equals nothing, so its first call answers false; without a
  // record nothing is kept.
  return _handle.valid() && AlreadyHeld(_handle.world->Record(*this).appliedSettings, settings);
}

void Joint::VisitFields(FieldVisitor& v) {
  v.Field("connectedBody", connectedBody);
  v.Field("anchor", anchor);
  v.Field("axis", axis);
  v.Field("enableCollision", enableCollision);
}

void JointLimits::VisitFields(FieldVisitor& v) {
  v.Field("min", min);
  v.Field("max", max);
}

}  // namespace sg
