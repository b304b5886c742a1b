/*
 * Turns calls on a rigid body into state kept in its physics world record. Setters and force calls
 * go through Record(), which registers the body on demand, so values given before Awake are kept;
 * getters use FindRecord() and never register. Velocities also go straight to the Bullet body when
 * there is a dynamic one, while forces and moves only wait in the record.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Fields.h"

#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace sg {

Rigidbody::Rigidbody() = default;

// If the physics world was destroyed first, it has already cleared this handle, so the dead world
// is not touched.
Rigidbody::~Rigidbody() {
  if (_handle.valid()) _handle.world->Remove(*this);
}

void Rigidbody::Awake() {
  if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->Add(*this);
}

BodyRecord* Rigidbody::Record() {
  // Add fills in the handle, which is why it is tested again below.
  if (!_handle.valid())
    if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->Add(*this);
  return _handle.valid() ? &_handle.world->Record(*this) : nullptr;
}

const BodyRecord* Rigidbody::FindRecord() const { return _handle.valid() ? &_handle.world->Record(*this) : nullptr; }

Vector3 Rigidbody::velocity() const {
  const BodyRecord* b = FindRecord();
  if (b == nullptr) return Vector3(0.0f);
  // Once a Bullet body exists its value is the current one; the record's copy serves only before
  // that.
  return b->rb ? bt::FromBt(b->rb->getLinearVelocity()) : b->velocity;
}

void Rigidbody::velocity(const Vector3& v) {
  BodyRecord* b = Record();
  if (b == nullptr) return;
  b->velocity = v;
  if (b->rb && !b->builtKinematic) {
    b->rb->setLinearVelocity(bt::ToBt(v));
    // A sleeping body is not simulated, so without this the new velocity would have no effect
    // until something else woke it.
    b->rb->activate();
  }
}

Vector3 Rigidbody::angularVelocity() const {
  const BodyRecord* b = FindRecord();
  if (b == nullptr) return Vector3(0.0f);
  return b->rb ? bt::FromBt(b->rb->getAngularVelocity()) : b->angularVelocity;
}

void Rigidbody::angularVelocity(const Vector3& w) {
  BodyRecord* b = Record();
  if (b == nullptr) return;
  b->angularVelocity = w;
  if (b->rb && !b->builtKinematic) {
    b->rb->setAngularVelocity(bt::ToBt(w));
    b->rb->activate();
  }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  BodyRecord* b = Record();
  if (b == nullptr) return;
  switch (mode) {
    case ForceMode::Force: b->force += force; break;
    // Converted with the mass at the time of the call: 3 units per second squared on a mass of 2
    // adds a force of 6. Repeated calls add up.
    case ForceMode::Acceleration: b->force += force * std::max(mass, 1e-7f); break;
    case ForceMode::Impulse: b->impulse += force; break;
    case ForceMode::VelocityChange: b->deltaVelocity += force; break;
  }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  BodyRecord* b = Record();
  if (b == nullptr) return;
  switch (mode) {
    case ForceMode::Force: b->torque += torque; break;
    // Kept apart from torque, because converting it takes the body's inertia, not just its mass.
    case ForceMode::Acceleration: b->angularAcceleration += torque; break;
    case ForceMode::Impulse: b->torqueImpulse += torque; break;
    case ForceMode::VelocityChange: b->deltaAngularVelocity += torque; break;
  }
}

void Rigidbody::MovePosition(const Vector3& position) {
  // Assigned rather than added, so the last call before the step wins.
  if (BodyRecord* b = Record()) b->movePosition = position;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  if (BodyRecord* b = Record()) b->moveRotation = rotation;
}

bool Rigidbody::IsSleeping() const {
  const BodyRecord* b = FindRecord();
  return b != nullptr && b->rb && !b->rb->isActive();
}

void Rigidbody::WakeUp() {
  // The true forces activation, which Bullet otherwise skips for static and kinematic objects.
  if (BodyRecord* b = Record(); b != nullptr && b->rb) b->rb->activate(true);
}

void Rigidbody::VisitFields(FieldVisitor& v) {
  v.Field("mass", mass);
  v.Field("drag", drag);
  v.Field("angularDrag", angularDrag);
  v.Field("useGravity", useGravity);
  v.Field("isKinematic", isKinematic);
}

}  // namespace sg
