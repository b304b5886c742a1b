// One fixed step: the scene's changes in, the forces of the step on the bodies, Bullet's
// simulation, then every moved body written back to its transform (parents first).
#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorldState.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace sg {

void PhysicsWorld::Impl::Step(float dt) {
  stepTime = dt;
  Sync();
  ApplyForces(dt);
  world.stepSimulation(dt, 0);
  // Colliders that ride on moved bodies without being part of them (triggers, meshes). A
  // shape one of them lets go of may still be a child of a body's compound, which the next
  // Sync rebuilds: it is freed there, after that, not here (the step's contacts still name it).
  if (WriteBackAll()) SyncColliders();
  world.updateAabbs();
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
