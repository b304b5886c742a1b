// One fixed step: the scene's changes in, the forces of the step on the bodies, Bullet's
// simulation, then every moved body written back to its transform (parents first).
#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorldState.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace sg {

void PhysicsWorld::Impl::Step(float dt) {
  stepTime = dt;
  Sync();
  ApplyForces(dt);
  world.stepSimulation(dt, 0);
  if (!joints.empty()) HoldHingeLimits();
  // Colliders that ride on moved bodies without being part of them (triggers, meshes). A
  // shape one of them lets go of may still be a child of a body's compound, which the next
  // Sync rebuilds: it is freed there, after that, not here (the step's contacts still name it).
  if (WriteBackAll()) SyncColliders();
  world.updateAabbs();
}

void PhysicsWorld::Impl::HoldHingeLimits() {
  // Bullet's stops act only once passed, so a fast bend runs on by a step's turn and more (a
  // whipping chain by far more). A body bent past its stop at the end of a step is turned back
  // onto it about the hinge and loses its turning speed along the axis, parents first (joints
  // in the order they came).
  for (const std::int32_t index : joints) {
    JointRecord& j = jointRecords[index];
    const auto* joint = dynamic_cast<const HingeJoint*>(j.owner);
    if (!j.constraint || joint == nullptr || !joint->useLimits || joint->limits.min > joint->limits.max) continue;
    auto& hinge = static_cast<btHingeConstraint&>(*j.constraint);
    btRigidBody& body = hinge.getRigidBodyA();
    if (body.isStaticOrKinematicObject()) continue;
    const float lo = joint->limits.min * Mathf::Deg2Rad, hi = joint->limits.max * Mathf::Deg2Rad;
    const auto excessOf = [&](float angle) { return angle - std::clamp(angle, lo, hi); };
    const float excess = excessOf(hinge.getHingeAngle());
    if (excess == 0.0f) continue;
    const btTransform frame = body.getWorldTransform() * hinge.getAFrame();
    const btVector3 axis = frame.getBasis().getColumn(2);
    const btVector3 pivot = frame.getOrigin();
    const auto turn = [&](float by) {
      const btQuaternion q(axis, by);
      btTransform t = body.getWorldTransform();
      t.setOrigin(pivot + quatRotate(q, t.getOrigin() - pivot));
      t.setRotation(q * t.getRotation());
      body.setWorldTransform(t);
      body.setInterpolationWorldTransform(t);
    };
    // The angle's sign depends on which side the frames were built from: turn, and turn the
    // other way when that went wrong.
    turn(-excess);
    if (std::abs(excessOf(hinge.getHingeAngle())) > 0.5f * std::abs(excess)) turn(2.0f * excess);
    const btVector3 relative = body.getAngularVelocity() - hinge.getRigidBodyB().getAngularVelocity();
    body.setAngularVelocity(body.getAngularVelocity() - axis * relative.dot(axis));
  }
}

void PhysicsWorld::Impl::ApplyForces(float dt) {
  for (const std::int32_t index : bodies) {
    BodyRecord& b = bodyRecords[index];
    if (!b.rb) continue;
    btRigidBody& rb = *b.rb;
    const bool push = !b.builtKinematic &&
                      (b.force != Vector3(0.0f) || b.impulse != Vector3(0.0f) || b.deltaVelocity != Vector3(0.0f) ||
                       b.torque != Vector3(0.0f) || b.torqueImpulse != Vector3(0.0f) ||
                       b.deltaAngularVelocity != Vector3(0.0f) || b.angularAcceleration != Vector3(0.0f));
    if (push) {
      rb.applyCentralForce(bt::ToBt(b.force));
      rb.applyTorque(bt::ToBt(b.torque));
      rb.applyCentralImpulse(bt::ToBt(b.impulse));
      rb.applyTorqueImpulse(bt::ToBt(b.torqueImpulse));
      rb.setLinearVelocity(rb.getLinearVelocity() + bt::ToBt(b.deltaVelocity));
      rb.setAngularVelocity(rb.getAngularVelocity() + bt::ToBt(b.deltaAngularVelocity + b.angularAcceleration * dt));
      rb.activate();
    }
    b.force = b.impulse = b.deltaVelocity = Vector3(0.0f);
    b.torque = b.torqueImpulse = b.deltaAngularVelocity = b.angularAcceleration = Vector3(0.0f);
    b.stepVelocity = bt::FromBt(rb.getLinearVelocity());
    b.stepAngularVelocity = bt::FromBt(rb.getAngularVelocity());
    b.stepCenter = bt::FromBt(rb.getWorldTransform().getOrigin());
    b.stepActive = rb.isActive();
  }
}

void PhysicsWorld::Impl::WriteBack(BodyRecord& b) {
  const btTransform& t = b.rb->getWorldTransform();
  Transform& tr = b.owner->transform();
  tr.position(bt::FromBt(t.getOrigin()));
  tr.rotation(glm::normalize(bt::FromBt(t.getRotation())));
}

bool PhysicsWorld::Impl::WriteBackAll() {
  // Parents first: a child body's world pose is written after its parent has moved.
  writeOrder.resize(0);
  for (const std::int32_t index : bodies) {
    const BodyRecord& b = bodyRecords[index];
    if (!b.rb) continue;
    // A body that fell asleep in this step still moved in it.
    const bool moved = b.builtKinematic ? (b.movePosition || b.moveRotation) : (b.rb->isActive() || b.stepActive);
    if (!moved) continue;
    int depth = 0;
    for (const Transform* t = b.owner->transform().parent(); t != nullptr; t = t->parent()) ++depth;
    writeOrder.emplace_back(depth, index);
  }
  std::stable_sort(writeOrder.begin(), writeOrder.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& [depth, index] : writeOrder) {
    BodyRecord& b = bodyRecords[index];
    WriteBack(b);
    b.movePosition.reset();
    b.moveRotation.reset();
  }
  if (writeOrder.empty()) return false;
  // Every dynamic body: a resting child of a moved one is carried, not moved by code.
  for (const std::int32_t index : bodies) {
    BodyRecord& b = bodyRecords[index];
    if (!b.rb || b.builtKinematic) continue;
    b.writtenMatrix = b.owner->transform().localToWorldMatrix();
    b.written = true;
  }
  return true;
}

}  // namespace sg
