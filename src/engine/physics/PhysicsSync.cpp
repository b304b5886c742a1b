// Taking the scene into Bullet. Colliders without a body are static Bullet objects placed from
// their transforms; a body's primitive colliders form its compound shape. Broadphase pairs
// exist only where something simulated takes part, so resting static colliders (overlapping
// metaball nodes, say) cost nothing per step. Each sync compares every record with what it
// last gave Bullet and touches only what changed.
#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorldState.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace sg {
namespace {

/// Destroyed, or on an object whose destruction (or an ancestor's) was requested.
bool Gone(const Component& c) {
  // The component can be destroyed by itself while its object lives on, so this is tested apart
  // from the objects.
  if (!c.IsAlive()) return true;
  // Starts at the component's own object and climbs to the root, since destroying an ancestor
  // dooms everything below it.
  for (const Transform* t = &c.transform(); t != nullptr; t = t->parent())
    if (!t->gameObject().IsAlive()) return true;
  return false;
}

bool InWorld(const Component& c) { return !Gone(c) && c.isActiveAndEnabled(); }

/// Wakes the dynamic bodies inside a box (a static collider moved or changed there).
struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // Standalone colliders are plain collision objects, so upcast gives null for them; only
    // dynamic bodies can be asleep in a way that matters here.
    if (auto* rb = btRigidBody::upcast(object); rb != nullptr && !rb->isStaticOrKinematicObject()) rb->activate();
    return true;
  }
};

bool Near(const Collider::Pose& a, const btTransform& b) {
  constexpr float kTolerance = 1e-5f;  // write-back round-off is not a move
  const Vector3 d = a.position - bt::FromBt(b.getOrigin());
  const Quaternion q = bt::FromBt(b.getRotation());
  // The rotation test takes the absolute dot product because q and -q are the same rotation. The
  // dot is the cosine of half the angle between them, so 1 - 1e-5 lets through about half a
  // degree.
  return glm::all(glm::lessThan(glm::abs(d), Vector3(kTolerance))) &&
         std::abs(std::abs(glm::dot(a.rotation, q)) - 1.0f) < kTolerance;
}

/// A collider's place on its body, both read from their transforms (a kinematic body's Bullet
/// pose may already be its MovePosition target).
Collider::Pose RelativePose(const Rigidbody& body, const Collider& c) {
  const Collider::Pose bodyPose = ObjectPoseOf(body);
  const Collider::Pose world = c.ShapePose();
  // Inverse body pose times collider pose gives the collider in body space: with an unrotated body
  // at (10, 0, 0) and a collider at (12, 0, 0), the result is (2, 0, 0).
  const btTransform rel =
      bt::ToBt(bodyPose.position, bodyPose.rotation).inverse() * bt::ToBt(world.position, world.rotation);
  Collider::Pose pose;
  pose.position = bt::FromBt(rel.getOrigin());
  pose.rotation = bt::FromBt(rel.getRotation());
  return pose;
}

}  // namespace

Collider::Pose ObjectPoseOf(const Component& c) {
  // The same decomposition colliders use, for any component's object.
  const Transform& t = c.transform();
  Collider::Pose pose;
  // Column 3 of the matrix is the world translation. Scale is left at its default, so poses
  // compared or combined through this function ignore it.
  pose.position = Vector3(t.localToWorldMatrix()[3]);
  pose.rotation = t.rotation();
  return pose;
}

// The order matters. Bodies come first so that LiveBody can tell colliders whether there is
// something to join; SyncColliders then fills each body's pendingChildren, which SyncCompounds
// compares and builds from. Joints need both bodies in Bullet and in place. Retired shapes go
// last, once objects and compounds have been switched to the current ones.
void PhysicsWorld::Impl::Sync() {
  if (!bodies.empty()) SyncBodies();
  SyncColliders();
  if (!bodies.empty()) SyncCompounds();
  if (!joints.empty()) SyncJoints();
  ClearRetiredShapes();
}

void PhysicsWorld::Impl::ClearRetiredShapes() {
  for (const std::int32_t index : colliders) colliderRecords[index].retired.clear();
}

BodyRecord* PhysicsWorld::Impl::LiveBody(const Rigidbody* b) {
  // A null pointer, a handle of another world and a handle whose record has ended all give null
  // here, before the record is read.
  if (b == nullptr || !Holds(b->_handle)) return nullptr;
  BodyRecord& record = bodyRecords[b->_handle.index];
  return record.rb ? &record : nullptr;
}

// --- Bodies ----------------------------------------------------------------------------

void PhysicsWorld::Impl::SyncBodies() {
  for (const std::int32_t index : bodies) {
    BodyRecord& b = bodyRecords[index];
    const bool want = InWorld(*b.owner);
    // When only isKinematic changed, want stays true, so the next line builds the body again in
    // the same pass with the other kind of mass and flags.
    if (b.rb && (!want || b.builtKinematic != b.owner->isKinematic)) RemoveBody(b);
    if (want && !b.rb) CreateBody(b);
  }
}

void PhysicsWorld::Impl::CreateBody(BodyRecord& b) {
  const Rigidbody& body = *b.owner;
  const Collider::Pose pose = ObjectPoseOf(body);
  // The compound starts empty. SyncCompounds fills it later in the same sync, once the colliders
  // have named their body.
  b.compound = std::make_unique<btCompoundShape>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, b.compound.get());
  b.rb = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *b.rb;
  rb.setWorldTransform(bt::ToBt(pose.position, pose.rotation));
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  rb.setUserIndex(kBodyObject);
  rb.setUserPointer(b.owner);
  // Without this flag, adding the body or changing the world's gravity would overwrite the value
  // ApplySettings chose from useGravity.
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);  // gravity is set per body
  b.builtKinematic = body.isKinematic;
  b.massDirty = true;
  b.written = false;
  // No drag of zero or more equals -1, so the first ApplySettings sets the damping.
  b.builtDrag = b.builtAngularDrag = -1.0f;
  // Must come before addRigidBody: the body was constructed with mass 0, which Bullet treats as
  // static, and the world files a body by its flags at the moment it is added.
  ApplyMass(b);
  if (!body.isKinematic) {
    // These are the velocities RemoveBody saved, so a body that was disabled, or was kinematic for
    // a while, goes on with the motion it had.
    rb.setLinearVelocity(bt::ToBt(b.velocity));
    rb.setAngularVelocity(bt::ToBt(b.angularVelocity));
  }
  world.addRigidBody(&rb);
  // Remembering the matrix keeps SyncBodyPose from taking the body's starting place for a move
  // made by code.
  b.writtenMatrix = body.transform().localToWorldMatrix();
  b.written = true;
}

void PhysicsWorld::Impl::RemoveBody(BodyRecord& b) {
  // Constraints refer to the btRigidBody itself, so they must go before it does. SyncJoints builds
  // them again if the body comes back.
  for (const std::int32_t index : joints) {
    JointRecord& j = jointRecords[index];
    if (j.constraint && (j.builtBody == b.owner || j.builtConnected == b.owner)) RemoveConstraint(j);
  }
  for (const std::int32_t child : b.children) {
    ColliderRecord& c = colliderRecords[child];
    // The former children belong to no body now. If this runs within a sync, SyncCollider next
    // gives each one a standalone object or another body.
    c.body = -1;
    c.placedValid = false;
  }
  b.children.clear();
  b.childRevisions.clear();
  // Asks how the body was built, not what the owner says now, because isKinematic may just have
  // changed. A kinematic body's derived velocity is not saved, so the last dynamic one is kept.
  if (!b.builtKinematic) {
    b.velocity = bt::FromBt(b.rb->getLinearVelocity());
    b.angularVelocity = bt::FromBt(b.rb->getAngularVelocity());
  }
  // Needs the broadphase box, which is gone once the body is removed.
  WakeAround(*b.rb);
  world.removeRigidBody(b.rb.get());
  // The body goes before the compound because it points at it.
  b.rb.reset();
  b.compound.reset();
}

void PhysicsWorld::Impl::ApplyMass(BodyRecord& b) {
  btRigidBody& rb = *b.rb;
  if (b.builtKinematic) {
    // A mass of 0 makes Bullet set the static flag, so the flags have to be corrected after this
    // call, not before.
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    // Kinematic, not static: Bullet then derives its velocity from the poses it is given.
    rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setActivationState(DISABLE_DEACTIVATION);
  } else {
    // Bullet takes a mass of exactly 0 as static, so a dynamic body always gets a little.
    const float m = std::max(b.owner->mass, 1e-7f);
    btVector3 inertia(0, 0, 0);
    const int n = b.compound->getNumChildShapes();
    if (n == 0) {
      constexpr float kDefaultRadius = 0.5f;
      // With no shape the body turns like a solid sphere of radius 0.5: 0.4 * m * 0.25, so mass 2
      // gives 0.2 on each axis. An inertia of zero would make Bullet ignore torque.
      inertia.setValue(1, 1, 1);
      inertia *= 0.4f * m * kDefaultRadius * kDefaultRadius;
    } else if (n == 1) {
      // One shape: its own inertia, moved to the body's origin.
      b.compound->getChildShape(0)->calculateLocalInertia(m, inertia);
      const btVector3 d = b.compound->getChildTransform(0).getOrigin();
      // The parallel axis rule: mass 2 with the shape at (1, 0, 0) adds (0, 2, 2), nothing about
      // the x axis it lies on and 2 about the others.
      inertia += m * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                               d.x() * d.x() + d.y() * d.y());
    } else {
      b.compound->calculateLocalInertia(m, inertia);
    }
    rb.setMassProps(m, inertia);
    // setMassProps changes only the local inertia; this brings the world-space tensor up to date
    // for the current rotation.
    rb.updateInertiaTensor();
  }
  // Keeps the owner's value rather than the clamped m. With a mass of 0, storing 1e-7 would look
  // like a change in every sync and keep waking the body.
  b.builtMass = b.owner->mass;
  b.massDirty = false;
}

void PhysicsWorld::Impl::ApplySettings(BodyRecord& b) {
  const Rigidbody& body = *b.owner;
  btRigidBody& rb = *b.rb;
  // massDirty comes from RebuildCompound: the same mass spread over other shapes has another
  // inertia.
  if (b.massDirty || body.mass != b.builtMass) {
    ApplyMass(b);
    rb.activate();
  }
  if (b.builtKinematic) return;
  const btVector3 g = body.useGravity ? bt::ToBt(gravity) : btVector3(0, 0, 0);
  // Compared first because activating in every sync would never let a body sleep. A real change
  // has to wake it, or a sleeping body would hang in place when gravity is switched on.
  if (rb.getGravity() != g) {
    rb.setGravity(g);
    rb.activate();
  }
  // stepTime counts as a setting too, since the fraction below depends on it.
  if (body.drag != b.builtDrag || body.angularDrag != b.builtAngularDrag || stepTime != b.builtStep) {
    // Per-second drag as Bullet's per-step fraction: v *= 1 / (1 + drag * dt) each step.
    auto fraction = [&](float drag) {
      if (drag <= 0.0f || stepTime <= 0.0f) return 0.0f;
      const float keep = 1.0f / (1.0f + drag * stepTime);
      // Bullet multiplies velocity by (1 - damping)^dt, so the wanted factor is raised to 1/dt to
      // cancel that. Drag 2 at 0.02 s: keep is 1 / 1.04 = 0.9615, its 50th power is about 0.141,
      // damping is about 0.859, and 0.141^0.02 is 0.9615 again.
      return std::clamp(1.0f - std::pow(keep, 1.0f / stepTime), 0.0f, 1.0f);
    };
    rb.setDamping(fraction(body.drag), fraction(body.angularDrag));
    b.builtDrag = body.drag;
    b.builtAngularDrag = body.angularDrag;
    b.builtStep = stepTime;
  }
}

// --- Colliders -------------------------------------------------------------------------

void PhysicsWorld::Impl::SyncColliders() {
  for (const std::int32_t index : bodies) bodyRecords[index].pendingChildren.clear();
  // Going in registration order gives pendingChildren a stable order, so it differs from children
  // only when the set really changed.
  for (const std::int32_t index : colliders) SyncCollider(index);
}

void PhysicsWorld::Impl::SyncCollider(std::int32_t index) {
  ColliderRecord& c = colliderRecords[index];
  Collider& collider = *c.owner;
  bool want = InWorld(collider);
  Collider::Pose objectPose;
  if (want) {
    objectPose = collider.ObjectPose();
    collider.UpdateShape(objectPose.scale);
    // UpdateShape may leave the collider without a shape; it is then treated as if it were out of
    // the world.
    want = c.shape != nullptr;
  }
  if (!want) {
    Detach(c);
    if (Gone(collider)) contacts.Forget(collider);  // destroyed: its contacts end without exits
    return;
  }
  std::int32_t body = -1;
  // Triggers and colliders that cannot join a body keep their own object even below a Rigidbody.
  // So does a collider whose body is not in Bullet at the moment, for instance because it is
  // disabled.
  if (collider.canJoinBody() && !collider.isTrigger)
    if (const Rigidbody* b = collider.attachedRigidbody(); LiveBody(b) != nullptr) body = b->_handle.index;
  if (body >= 0) {
    if (c.object) RemoveObject(c);
    c.body = body;
    // Only a wish so far: SyncCompounds compares this list with the built one and rebuilds the
    // compound if they differ.
    bodyRecords[body].pendingChildren.push_back(index);
    return;
  }
  c.body = -1;
  // The trigger flag is set when the object is created and decides its broadphase pairs on being
  // added, so a change means a new object, made just below.
  if (c.object && c.objectIsTrigger != collider.isTrigger) RemoveObject(c);
  const Collider::Pose pose = collider.ShapePoseFrom(objectPose);
  if (!c.object)
    CreateObject(c, pose);
  else
    PlaceObject(c, pose);
}

void PhysicsWorld::Impl::CreateObject(ColliderRecord& c, const Collider::Pose& pose) {
  const bool trigger = c.owner->isTrigger;
  c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
  o.setCollisionShape(c.shape.get());
  o.setWorldTransform(bt::ToBt(pose.position, pose.rotation));
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // Set before the object is added, because PairFilter reads these flags as soon as its box
  // overlaps another.
  o.setCollisionFlags(flags);
  o.setActivationState(ISLAND_SLEEPING);
  o.setUserIndex(kColliderObject);
  o.setUserPointer(c.owner);
  world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  c.objectIsTrigger = trigger;
  c.placed = pose;
  c.placedRevision = c.shapeRevision;
  c.placedValid = true;
  // Comes after adding, since the box to search is the one the broadphase now holds.
  WakeAround(o);
}

void PhysicsWorld::Impl::PlaceObject(ColliderRecord& c, const Collider::Pose& pose) {
  btCollisionObject& o = *c.object;
  // A new shape object shows as another pointer; a change that keeps the pointer shows only in the
  // revision.
  const bool swapped = o.getCollisionShape() != c.shape.get();
  const bool moved = !c.placedValid || !(pose == c.placed);
  const bool reshaped = c.placedRevision != c.shapeRevision;
  if (!swapped && !moved && !reshaped) return;
  WakeAround(o);  // where it was
  if (swapped) {
    o.setCollisionShape(c.shape.get());
    // Cached pairs hold collision algorithms made for the old shape; dropping them makes Bullet
    // choose new ones.
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(o.getBroadphaseHandle(), &dispatcher);
  }
  o.setWorldTransform(bt::ToBt(pose.position, pose.rotation));
  // The world does not refresh the boxes of resting objects by itself, so without this the object
  // would still be found at its old place.
  world.updateSingleAabb(&o);
  WakeAround(o);  // where it is now
  c.placed = pose;
  c.placedRevision = c.shapeRevision;
  c.placedValid = true;
}

void PhysicsWorld::Impl::WakeAround(const btCollisionObject& o) {
  // Without bodies there is nothing to wake, and an object not in the world has no box.
  if (bodies.empty() || o.getBroadphaseHandle() == nullptr) return;
  WakeCallback wake;
  broadphase.aabbTest(o.getBroadphaseHandle()->m_aabbMin, o.getBroadphaseHandle()->m_aabbMax, wake);
}

void PhysicsWorld::Impl::RemoveObject(ColliderRecord& c) {
  // Whatever rested on the object must wake to fall; its box can only be read before the removal.
  WakeAround(*c.object);
  world.removeCollisionObject(c.object.get());
  c.object.reset();
  c.placedValid = false;
}

void PhysicsWorld::Impl::Detach(ColliderRecord& c) {
  if (c.object) RemoveObject(c);
  c.body = -1;  // its body rebuilds without it in SyncCompounds
  c.placedValid = false;
}

// --- Compound shapes -------------------------------------------------------------------

void PhysicsWorld::Impl::RebuildCompound(BodyRecord& b) {
  btCompoundShape& compound = *b.compound;
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  b.childRevisions.clear();
  // Bullet's child i, children[i] and childRevisions[i] must describe the same collider:
  // SyncCompounds walks all three by one index.
  for (const std::int32_t child : b.children) {
    const ColliderRecord& c = colliderRecords[child];
    const Collider::Pose rel = RelativePose(*b.owner, *c.owner);
    compound.addChildShape(bt::ToBt(rel.position, rel.rotation), c.shape.get());
    b.childRevisions.push_back(c.shapeRevision);
  }
  if (b.rb->getBroadphaseHandle() != nullptr) {
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b.rb->getBroadphaseHandle(), &dispatcher);
    world.updateSingleAabb(b.rb.get());
  }
  // The inertia is not computed here; the next ApplySettings does it.
  b.massDirty = true;
  b.rb->activate();
}

void PhysicsWorld::Impl::SyncCompounds() {
  for (const std::int32_t index : bodies) {
    BodyRecord& b = bodyRecords[index];
    if (!b.rb) continue;
    btRigidBody& rb = *b.rb;
    // Pose: kinematic bodies follow code; dynamic ones are teleported when code moved them.
    SyncBodyPose(b);
    // Shape: the set of colliders, their shapes and their places on the body.
    bool rebuild = b.pendingChildren != b.children;
    // Runs only when both lists are equal, so childRevisions has an entry for each i.
    for (size_t i = 0; !rebuild && i < b.children.size(); ++i)
      rebuild = colliderRecords[b.children[i]].shapeRevision != b.childRevisions[i];
    if (rebuild) {
      b.children = b.pendingChildren;
      RebuildCompound(b);
    } else {
      bool moved = false;
      for (int i = 0; i < static_cast<int>(b.children.size()); ++i) {
        // Read after SyncBodyPose, which may have written a requested pose back to the body's
        // transform.
        const Collider::Pose rel = RelativePose(*b.owner, *colliderRecords[b.children[static_cast<size_t>(i)]].owner);
        // The comparison is with the pose Bullet holds, not with the last sync's, so slow drift
        // adds up until it passes the tolerance.
        if (Near(rel, b.compound->getChildTransform(i))) continue;
        // The false puts off the compound's box, which is recalculated once after the loop instead
        // of once per child.
        b.compound->updateChildTransform(i, bt::ToBt(rel.position, rel.rotation), false);
        moved = true;
      }
      if (moved) {
        b.compound->recalculateLocalAabb();
        world.updateSingleAabb(&rb);
        rb.activate();
      }
    }
    // Last, so that a rebuild in this pass gets its new inertia before the step.
    ApplySettings(b);
  }
}

void PhysicsWorld::Impl::SyncBodyPose(BodyRecord& b) {
  Rigidbody& body = *b.owner;
  btRigidBody& rb = *b.rb;
  if (b.builtKinematic) {
    Collider::Pose target = ObjectPoseOf(body);
    // Requested targets override the transform but are not cleared here, unlike those of a dynamic
    // body below.
    if (b.movePosition) target.position = *b.movePosition;
    if (b.moveRotation) target.rotation = *b.moveRotation;
    const btTransform t = bt::ToBt(target.position, target.rotation);
    if (!(t == rb.getWorldTransform())) {
      // The interpolation transform is left alone: Bullet derives a kinematic body's velocity from
      // the difference between the two.
      rb.setWorldTransform(t);
      world.updateSingleAabb(&rb);
    }
    return;
  }
  // An exact comparison with the matrix last written or taken in: any difference means that
  // something other than physics moved the object.
  const bool movedByCode = !b.written || body.transform().localToWorldMatrix() != b.writtenMatrix;
  if (!movedByCode && !b.movePosition && !b.moveRotation) return;
  Collider::Pose target = ObjectPoseOf(body);
  if (b.movePosition) target.position = *b.movePosition;
  if (b.moveRotation) target.rotation = *b.moveRotation;
  b.movePosition.reset();
  b.moveRotation.reset();
  const btTransform t = bt::ToBt(target.position, target.rotation);
  rb.setWorldTransform(t);
  // Both transforms are set so that the jump is not seen as motion. The velocities stay as they
  // were.
  rb.setInterpolationWorldTransform(t);
  rb.activate(true);
  world.updateSingleAabb(&rb);
  // Differs only when a requested position or rotation overrode the transform, which then has to
  // follow the body.
  if (!(target == ObjectPoseOf(body))) WriteBack(b);
  // Read back from the transform rather than taken from target, so rounding cannot look like a
  // move in the next sync.
  b.writtenMatrix = body.transform().localToWorldMatrix();
  b.written = true;
}

// --- Joints ----------------------------------------------------------------------------

void PhysicsWorld::Impl::SyncJoints() {
  for (const std::int32_t index : joints) {
    JointRecord& j = jointRecords[index];
    Joint& joint = *j.owner;
    Rigidbody* own = joint.gameObject().GetComponent<Rigidbody>();
    BodyRecord* ownRecord = LiveBody(own);
    if (ownRecord == nullptr) own = nullptr;
    Rigidbody* connected = joint.connectedBody.get();
    BodyRecord* connectedRecord = LiveBody(connected);
    if (connected != nullptr) j.connectedLost = false;
    // A null connectedBody normally ties the joint to the world. If it is null because the body
    // was removed, connectedLost keeps the joint off instead of pinning it in place.
    const bool connectedReady = connected != nullptr ? connectedRecord != nullptr : !j.connectedLost;
    const bool want = InWorld(joint) && own != nullptr && connectedReady && own != connected;
    // These values are fixed when the constraint is made, so a change in one of them means
    // building it again; UpdateConstraint runs in every sync for the rest.
    const bool same = j.builtBody == own && j.builtConnected == connected && j.builtAnchor == joint.anchor &&
                      j.builtAxis == joint.axis && j.builtEnableCollision == joint.enableCollision;
    if (j.constraint && (!want || !same)) RemoveConstraint(j);
    if (want && !j.constraint) {
      const Vector3 anchorWorld = joint.transform().TransformPoint(joint.anchor);
      Vector3 axisWorld = Vec::Normalized(joint.transform().TransformDirection(joint.axis));
      // A zero axis has no direction to turn about, so the object's right axis stands in.
      if (axisWorld == Vector3(0.0f)) axisWorld = joint.transform().right();
      j.constraint = joint.CreateConstraint(*ownRecord->rb, connectedRecord != nullptr ? connectedRecord->rb.get() : nullptr,
                                            anchorWorld, axisWorld);
      // The second argument switches off collisions between the two linked bodies; it applies only
      // where there is a second body.
      world.addConstraint(j.constraint.get(), connected != nullptr && !joint.enableCollision);
      j.builtBody = own;
      j.builtConnected = connected;
      j.builtAnchor = joint.anchor;
      j.builtAxis = joint.axis;
      j.builtEnableCollision = joint.enableCollision;
      // Forced, because a sleeping body would not react to its new constraint.
      ownRecord->rb->activate(true);
      if (connectedRecord != nullptr) connectedRecord->rb->activate(true);
    }
    if (j.constraint) joint.UpdateConstraint();
  }
}

void PhysicsWorld::Impl::RemoveConstraint(JointRecord& j) {
  world.removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.builtBody = nullptr;
  j.builtConnected = nullptr;
}

}  // namespace sg
