#include "engine/physics/Rigidbody.h"

#include "engine/core/Fields.h"

#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace sg {

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  if (_physics != nullptr) _physics->Remove(*this);
}

void Rigidbody::Awake() {
  if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->Add(*this);
}

Vector3 Rigidbody::velocity() const { return _rb ? bt::FromBt(_rb->getLinearVelocity()) : _velocity; }

void Rigidbody::velocity(const Vector3& v) {
  _velocity = v;
  if (_rb && !_builtKinematic) {
    _rb->setLinearVelocity(bt::ToBt(v));
    _rb->activate();
  }
}

Vector3 Rigidbody::angularVelocity() const { return _rb ? bt::FromBt(_rb->getAngularVelocity()) : _angularVelocity; }

void Rigidbody::angularVelocity(const Vector3& w) {
  _angularVelocity = w;
  if (_rb && !_builtKinematic) {
    _rb->setAngularVelocity(bt::ToBt(w));
    _rb->activate();
  }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force: _force += force; break;
    case ForceMode::Acceleration: _force += force * std::max(mass, 1e-7f); break;
    case ForceMode::Impulse: _impulse += force; break;
    case ForceMode::VelocityChange: _deltaVelocity += force; break;
  }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force: _torque += torque; break;
    case ForceMode::Acceleration: _angularAcceleration += torque; break;
    case ForceMode::Impulse: _torqueImpulse += torque; break;
    case ForceMode::VelocityChange: _deltaAngularVelocity += torque; break;
  }
}

void Rigidbody::MovePosition(const Vector3& position) { _movePosition = position; }

void Rigidbody::MoveRotation(const Quaternion& rotation) { _moveRotation = rotation; }

bool Rigidbody::IsSleeping() const { return _rb && !_rb->isActive(); }

void Rigidbody::WakeUp() {
  if (_rb) _rb->activate(true);
}

void Rigidbody::VisitFields(FieldVisitor& v) {
  v.Field("mass", mass);
  v.Field("drag", drag);
  v.Field("angularDrag", angularDrag);
  v.Field("useGravity", useGravity);
  v.Field("isKinematic", isKinematic);
}

}  // namespace sg
