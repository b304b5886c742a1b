#pragma once
// The state behind one PhysicsWorld (physics internals only): the Bullet world, the records of
// the components in it and the contact tracker. Its jobs live in one file each:
// PhysicsSync.cpp takes the scene in, PhysicsStep.cpp simulates and writes bodies back,
// ContactTracker.cpp finds and delivers contact events, PhysicsQueries.cpp casts rays.
#include "engine/core/Assert.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <utility>
#include <vector>

namespace sg {

/// Broadphase pairs only where a simulated body takes part; triggers are queried apart.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PhysicsWorld::Impl {
  PhysicsWorld* owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  Vector3 gravity{0.0f, -9.81f, 0.0f};
  float stepTime = 0.02f;

  RecordPool<ColliderRecord> colliderRecords;
  RecordPool<BodyRecord> bodyRecords;
  RecordPool<JointRecord> jointRecords;
  std::vector<std::int32_t> colliders;  ///< collider records in registration order
  std::vector<std::int32_t> bodies;     ///< body records in registration order
  std::vector<std::int32_t> joints;     ///< joint records in registration order
  ContactTracker contacts;
  std::vector<std::pair<int, std::int32_t>> writeOrder;  ///< (depth, body) of the bodies to write back

  explicit Impl(PhysicsWorld& physics);

  /// Whether h names a record of this world that is still there.
  bool Holds(const PhysicsHandle& h) const;
  ColliderRecord& Record(const Collider& c) {
    SG_ASSERT(Holds(c._handle), "a collider's handle names a record that is gone");
    return colliderRecords[c._handle.index];
  }
  BodyRecord& Record(const Rigidbody& b) {
    SG_ASSERT(Holds(b._handle), "a body's handle names a record that is gone");
    return bodyRecords[b._handle.index];
  }
  JointRecord& Record(const Joint& j) {
    SG_ASSERT(Holds(j._handle), "a joint's handle names a record that is gone");
    return jointRecords[j._handle.index];
  }
  /// The record of a body of this world that is in Bullet now, or null.
  BodyRecord* LiveBody(const Rigidbody* b);

  // Taking the scene in (PhysicsSync.cpp).
  void Sync();
  void SyncBodies();
  void CreateBody(BodyRecord& b);
  void RemoveBody(BodyRecord& b);
  void ApplyMass(BodyRecord& b);
  void ApplySettings(BodyRecord& b);
  void SyncColliders();
  void SyncCollider(std::int32_t index);
  void CreateObject(ColliderRecord& c, const Collider::Pose& pose);
  void PlaceObject(ColliderRecord& c, const Collider::Pose& pose);
  void RemoveObject(ColliderRecord& c);
  void Detach(ColliderRecord& c);
  void WakeAround(const btCollisionObject& o);
  void RebuildCompound(BodyRecord& b);
  void SyncCompounds();
  void SyncBodyPose(BodyRecord& b);
  void SyncJoints();
  void RemoveConstraint(JointRecord& j);
  void ClearRetiredShapes();

  // One step (PhysicsStep.cpp).
  void Step(float dt);
  void ApplyForces(float dt);
  /// Turns a body bent past its hinge's stop at the end of a step back onto it.
  void HoldHingeLimits();
  bool WriteBackAll();
  static void WriteBack(BodyRecord& b);

  // Ray casts (PhysicsQueries.cpp).
  bool Raycast(const Ray& ray, float maxDistance, int mask, bool hitTriggers, RaycastHit* nearest,
               std::vector<RaycastHit>* all);
};

/// The pose of any component's object as a body sees it: origin and rotation, no scale.
Collider::Pose ObjectPoseOf(const Component& c);

}  // namespace sg
