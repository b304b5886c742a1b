// The scene-to-Bullet bridge. Colliders without a body are static Bullet objects placed from
// their transforms; a body's primitive colliders form its compound shape. Broadphase pairs
// exist only where something simulated takes part, so resting static colliders (overlapping
// metaball nodes, say) cost nothing per step. Triggers never form pairs: each step every
// trigger runs one exact contact query (a broadphase box query, then the narrow phase), which
// gives its overlap set without the stale points of cached manifolds.
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace sg {
namespace {

constexpr int kColliderObject = 1;    ///< user index of a collider's own object (user pointer: Collider)
constexpr int kBodyObject = 2;        ///< user index of a rigid body (user pointer: Rigidbody)
constexpr float kContactOffset = 0.01f;  ///< solid surfaces this close count as touching

/// Destroyed, or on an object whose destruction (or an ancestor's) was requested.
bool Gone(const Component& c) {
  if (!c.IsAlive()) return true;
  for (const Transform* t = &c.transform(); t != nullptr; t = t->parent())
    if (!t->gameObject().IsAlive()) return true;
  return false;
}

bool InWorld(const Component& c) { return !Gone(c) && c.isActiveAndEnabled(); }

/// Broadphase pairs only where a simulated body takes part; triggers are queried apart.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
    return !(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
  }
};

/// Wakes the dynamic bodies inside a box (a static collider moved or changed there).
struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (auto* rb = btRigidBody::upcast(object); rb != nullptr && !rb->isStaticOrKinematicObject()) rb->activate();
    return true;
  }
};

/// Unordered pair of colliders, by instance id (a stable, deterministic order).
struct PairKey {
  std::int64_t a = 0;
  std::int64_t b = 0;
  auto operator<=>(const PairKey&) const = default;
};

PairKey KeyOf(const Collider& x, const Collider& y) {
  const std::int64_t i = x.GetInstanceID();
  const std::int64_t j = y.GetInstanceID();
  return i < j ? PairKey{i, j} : PairKey{j, i};
}

struct TriggerPair {
  Ref<Collider> a;  ///< the one with the lower instance id
  Ref<Collider> b;
};

struct ContactPair {
  Ref<Collider> a;  ///< the one with the lower instance id
  Ref<Collider> b;
  std::vector<ContactPoint> points;  ///< seen from a
  Vector3 impulse{0.0f};             ///< on a
};

/// Components that hear about a collider's contacts: its object's, then its body's object's.
std::vector<Ref<Component>> Listeners(Collider& c) {
  std::vector<Ref<Component>> out;
  auto addAll = [&](SceneObject& o) {
    for (const auto& comp : o.components())
      if (comp.get() != &o.transform() && comp->IsAlive()) out.emplace_back(comp.get());
  };
  addAll(c.gameObject());
  if (Rigidbody* body = c.attachedRigidbody(); body != nullptr && &body->gameObject() != &c.gameObject())
    addAll(body->gameObject());
  return out;
}

/// Whether two colliders may interact at all.
bool MayPair(Collider& x, Collider& y) {
  if (&x == &y || &x.gameObject() == &y.gameObject()) return false;
  Rigidbody* bx = x.attachedRigidbody();
  return bx == nullptr || bx != y.attachedRigidbody();
}

}  // namespace

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  Vector3 gravity{0.0f, -9.81f, 0.0f};
  float stepTime = 0.02f;

  std::vector<Collider*> colliders;  ///< registration order
  std::vector<Rigidbody*> bodies;
  std::vector<Joint*> joints;
  std::map<PairKey, TriggerPair> triggers;
  std::map<PairKey, ContactPair> contacts;

  Impl() {
    world.setGravity(bt::ToBt(gravity));
    world.setForceUpdateAllAabbs(false);  // static objects update their boxes when they move
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  }

  // --- Taking the scene in -------------------------------------------------------------

  void Sync() {
    SyncBodies();
    SyncColliders();
    SyncCompounds();
    SyncJoints();
    for (Collider* c : colliders) c->_retired.clear();
  }

  void SyncBodies() {
    for (Rigidbody* b : bodies) {
      const bool want = InWorld(*b);
      if (b->_rb && (!want || b->_builtKinematic != b->isKinematic)) RemoveBody(*b);
      if (want && !b->_rb) CreateBody(*b);
    }
  }

  void CreateBody(Rigidbody& b) {
    const Collider::Pose pose = ObjectPoseOf(b);
    b._compound = std::make_unique<btCompoundShape>(true, 0);
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, b._compound.get());
    b._rb = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *b._rb;
    rb.setWorldTransform(bt::ToBt(pose.position, pose.rotation));
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    rb.setUserIndex(kBodyObject);
    rb.setUserPointer(&b);
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);  // gravity is set per body
    b._builtKinematic = b.isKinematic;
    b._massDirty = true;
    b._written = false;
    b._builtDrag = b._builtAngularDrag = -1.0f;
    ApplyMass(b);
    if (!b.isKinematic) {
      rb.setLinearVelocity(bt::ToBt(b._velocity));
      rb.setAngularVelocity(bt::ToBt(b._angularVelocity));
    }
    world.addRigidBody(&rb);
    b._writtenMatrix = b.transform().localToWorldMatrix();
    b._written = true;
  }

  void RemoveBody(Rigidbody& b) {
    for (Joint* j : joints)
      if (j->_constraint && (j->_builtBody == &b || j->_builtConnected == &b)) RemoveConstraint(*j);
    for (Collider* c : b._children) {
      c->_body = nullptr;
      c->_placedValid = false;
    }
    b._children.clear();
    b._childRevisions.clear();
    if (!b._builtKinematic) {
      b._velocity = bt::FromBt(b._rb->getLinearVelocity());
      b._angularVelocity = bt::FromBt(b._rb->getAngularVelocity());
    }
    WakeAround(*b._rb);
    world.removeRigidBody(b._rb.get());
    b._rb.reset();
    b._compound.reset();
  }

  static Collider::Pose ObjectPoseOf(const Component& c) {
    // The same decomposition colliders use, for any component's object.
    const Transform& t = c.transform();
    Collider::Pose pose;
    pose.position = Vector3(t.localToWorldMatrix()[3]);
    pose.rotation = t.rotation();
    return pose;
  }

  void ApplyMass(Rigidbody& b) {
    btRigidBody& rb = *b._rb;
    if (b._builtKinematic) {
      rb.setMassProps(0.0f, btVector3(0, 0, 0));
      // Kinematic, not static: Bullet then derives its velocity from the poses it is given.
      rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
      rb.setActivationState(DISABLE_DEACTIVATION);
    } else {
      const float m = std::max(b.mass, 1e-7f);
      btVector3 inertia(0, 0, 0);
      const int n = b._compound->getNumChildShapes();
      if (n == 0) {
        constexpr float kDefaultRadius = 0.5f;
        inertia.setValue(1, 1, 1);
        inertia *= 0.4f * m * kDefaultRadius * kDefaultRadius;
      } else if (n == 1) {
        // One shape: its own inertia, moved to the body's origin.
        b._compound->getChildShape(0)->calculateLocalInertia(m, inertia);
        const btVector3 d = b._compound->getChildTransform(0).getOrigin();
        inertia += m * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                                 d.x() * d.x() + d.y() * d.y());
      } else {
        b._compound->calculateLocalInertia(m, inertia);
      }
      rb.setMassProps(m, inertia);
      rb.updateInertiaTensor();
    }
    b._builtMass = b.mass;
    b._massDirty = false;
  }

  void ApplySettings(Rigidbody& b) {
    btRigidBody& rb = *b._rb;
    if (b._massDirty || b.mass != b._builtMass) {
      ApplyMass(b);
      rb.activate();
    }
    if (b._builtKinematic) return;
    const btVector3 g = b.useGravity ? bt::ToBt(gravity) : btVector3(0, 0, 0);
    if (rb.getGravity() != g) {
      rb.setGravity(g);
      rb.activate();
    }
    if (b.drag != b._builtDrag || b.angularDrag != b._builtAngularDrag || stepTime != b._builtStep) {
      // Per-second drag as Bullet's per-step fraction: v *= 1 / (1 + drag * dt) each step.
      auto fraction = [&](float drag) {
        if (drag <= 0.0f || stepTime <= 0.0f) return 0.0f;
        const float keep = 1.0f / (1.0f + drag * stepTime);
        return std::clamp(1.0f - std::pow(keep, 1.0f / stepTime), 0.0f, 1.0f);
      };
      rb.setDamping(fraction(b.drag), fraction(b.angularDrag));
      b._builtDrag = b.drag;
      b._builtAngularDrag = b.angularDrag;
      b._builtStep = stepTime;
    }
  }

  void SyncColliders() {
    for (Rigidbody* b : bodies) b->_pendingChildren.clear();
    for (Collider* c : colliders) SyncCollider(*c);
  }

  void SyncCollider(Collider& c) {
    bool want = InWorld(c);
    Collider::Pose objectPose;
    if (want) {
      objectPose = c.ObjectPose();
      c.UpdateShape(objectPose.scale);
      want = c._shape != nullptr;
    }
    if (!want) {
      Detach(c);
      if (Gone(c)) ForgetPairs(c);  // destroyed: its contacts end without exits
      return;
    }
    Rigidbody* body = nullptr;
    if (c.canJoinBody() && !c.isTrigger)
      if (Rigidbody* b = c.attachedRigidbody(); b != nullptr && b->_rb) body = b;
    if (body != nullptr) {
      if (c._object) RemoveObject(c);
      c._body = body;
      body->_pendingChildren.push_back(&c);
      return;
    }
    c._body = nullptr;
    if (c._object && c._objectIsTrigger != c.isTrigger) RemoveObject(c);
    const Collider::Pose pose = c.ShapePoseFrom(objectPose);
    if (!c._object)
      CreateObject(c, pose);
    else
      PlaceObject(c, pose);
  }

  void CreateObject(Collider& c, const Collider::Pose& pose) {
    c._object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *c._object;
    o.setCollisionShape(c._shape.get());
    o.setWorldTransform(bt::ToBt(pose.position, pose.rotation));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setActivationState(ISLAND_SLEEPING);
    o.setUserIndex(kColliderObject);
    o.setUserPointer(&c);
    world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    c._objectIsTrigger = c.isTrigger;
    c._placed = pose;
    c._placedRevision = c._shapeRevision;
    c._placedValid = true;
    WakeAround(o);
  }

  void PlaceObject(Collider& c, const Collider::Pose& pose) {
    btCollisionObject& o = *c._object;
    const bool swapped = o.getCollisionShape() != c._shape.get();
    const bool moved = !c._placedValid || !(pose == c._placed);
    const bool reshaped = c._placedRevision != c._shapeRevision;
    if (!swapped && !moved && !reshaped) return;
    WakeAround(o);  // where it was
    if (swapped) {
      o.setCollisionShape(c._shape.get());
      broadphase.getOverlappingPairCache()->cleanProxyFromPairs(o.getBroadphaseHandle(), &dispatcher);
    }
    o.setWorldTransform(bt::ToBt(pose.position, pose.rotation));
    world.updateSingleAabb(&o);
    WakeAround(o);  // where it is now
    c._placed = pose;
    c._placedRevision = c._shapeRevision;
    c._placedValid = true;
  }

  void WakeAround(const btCollisionObject& o) {
    if (bodies.empty() || o.getBroadphaseHandle() == nullptr) return;
    WakeCallback wake;
    broadphase.aabbTest(o.getBroadphaseHandle()->m_aabbMin, o.getBroadphaseHandle()->m_aabbMax, wake);
  }

  void RemoveObject(Collider& c) {
    WakeAround(*c._object);
    world.removeCollisionObject(c._object.get());
    c._object.reset();
    c._placedValid = false;
  }

  /// Takes a collider out of Bullet (its contacts end with exits at the next delivery).
  void Detach(Collider& c) {
    if (c._object) RemoveObject(c);
    c._body = nullptr;  // its body rebuilds without it in SyncCompounds
    c._placedValid = false;
  }

  /// A collider's place on its body, both read from their transforms (a kinematic body's Bullet
  /// pose may already be its MovePosition target).
  static Collider::Pose RelativePose(const Rigidbody& body, const Collider& c) {
    const Collider::Pose bodyPose = ObjectPoseOf(body);
    const Collider::Pose world = c.ShapePose();
    const btTransform rel =
        bt::ToBt(bodyPose.position, bodyPose.rotation).inverse() * bt::ToBt(world.position, world.rotation);
    Collider::Pose pose;
    pose.position = bt::FromBt(rel.getOrigin());
    pose.rotation = bt::FromBt(rel.getRotation());
    return pose;
  }

  static bool Near(const Collider::Pose& a, const btTransform& b) {
    constexpr float kTolerance = 1e-5f;  // write-back round-off is not a move
    const Vector3 d = a.position - bt::FromBt(b.getOrigin());
    const Quaternion q = bt::FromBt(b.getRotation());
    return glm::all(glm::lessThan(glm::abs(d), Vector3(kTolerance))) &&
           std::abs(std::abs(glm::dot(a.rotation, q)) - 1.0f) < kTolerance;
  }

  void RebuildCompound(Rigidbody& b) {
    btCompoundShape& compound = *b._compound;
    while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    b._childRevisions.clear();
    for (Collider* c : b._children) {
      const Collider::Pose rel = RelativePose(b, *c);
      compound.addChildShape(bt::ToBt(rel.position, rel.rotation), c->_shape.get());
      b._childRevisions.push_back(c->_shapeRevision);
    }
    if (b._rb->getBroadphaseHandle() != nullptr) {
      broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b._rb->getBroadphaseHandle(), &dispatcher);
      world.updateSingleAabb(b._rb.get());
    }
    b._massDirty = true;
    b._rb->activate();
  }

  void SyncCompounds() {
    for (Rigidbody* b : bodies) {
      if (!b->_rb) continue;
      btRigidBody& rb = *b->_rb;
      // Pose: kinematic bodies follow code; dynamic ones are teleported when code moved them.
      SyncBodyPose(*b);
      // Shape: the set of colliders, their shapes and their places on the body.
      bool rebuild = b->_pendingChildren != b->_children;
      for (size_t i = 0; !rebuild && i < b->_children.size(); ++i)
        rebuild = b->_children[i]->_shapeRevision != b->_childRevisions[i];
      if (rebuild) {
        b->_children = b->_pendingChildren;
        RebuildCompound(*b);
      } else {
        bool moved = false;
        for (int i = 0; i < static_cast<int>(b->_children.size()); ++i) {
          const Collider::Pose rel = RelativePose(*b, *b->_children[static_cast<size_t>(i)]);
          if (Near(rel, b->_compound->getChildTransform(i))) continue;
          b->_compound->updateChildTransform(i, bt::ToBt(rel.position, rel.rotation), false);
          moved = true;
        }
        if (moved) {
          b->_compound->recalculateLocalAabb();
          world.updateSingleAabb(&rb);
          rb.activate();
        }
      }
      ApplySettings(*b);
    }
  }

  void SyncBodyPose(Rigidbody& b) {
    btRigidBody& rb = *b._rb;
    if (b._builtKinematic) {
      Collider::Pose target = ObjectPoseOf(b);
      if (b._movePosition) target.position = *b._movePosition;
      if (b._moveRotation) target.rotation = *b._moveRotation;
      const btTransform t = bt::ToBt(target.position, target.rotation);
      if (!(t == rb.getWorldTransform())) {
        rb.setWorldTransform(t);
        world.updateSingleAabb(&rb);
      }
      return;
    }
    const bool movedByCode = !b._written || b.transform().localToWorldMatrix() != b._writtenMatrix;
    if (!movedByCode && !b._movePosition && !b._moveRotation) return;
    Collider::Pose target = ObjectPoseOf(b);
    if (b._movePosition) target.position = *b._movePosition;
    if (b._moveRotation) target.rotation = *b._moveRotation;
    b._movePosition.reset();
    b._moveRotation.reset();
    const btTransform t = bt::ToBt(target.position, target.rotation);
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    rb.activate(true);
    world.updateSingleAabb(&rb);
    if (!(target == ObjectPoseOf(b))) WriteBack(b);
    b._writtenMatrix = b.transform().localToWorldMatrix();
    b._written = true;
  }

  void SyncJoints() {
    for (Joint* j : joints) {
      Rigidbody* own = j->gameObject().GetComponent<Rigidbody>();
      if (own != nullptr && !own->_rb) own = nullptr;
      Rigidbody* connected = j->connectedBody.get();
      if (connected != nullptr) j->_connectedLost = false;
      const bool connectedReady = connected != nullptr ? connected->_rb != nullptr : !j->_connectedLost;
      const bool want = InWorld(*j) && own != nullptr && connectedReady && own != connected;
      const bool same = j->_builtBody == own && j->_builtConnected == connected && j->_builtAnchor == j->anchor &&
                        j->_builtAxis == j->axis && j->_builtEnableCollision == j->enableCollision;
      if (j->_constraint && (!want || !same)) RemoveConstraint(*j);
      if (want && !j->_constraint) {
        const Vector3 anchorWorld = j->transform().TransformPoint(j->anchor);
        Vector3 axisWorld = Vec::Normalized(j->transform().TransformDirection(j->axis));
        if (axisWorld == Vector3(0.0f)) axisWorld = j->transform().right();
        j->_constraint = j->CreateConstraint(*own->_rb, connected != nullptr ? connected->_rb.get() : nullptr,
                                             anchorWorld, axisWorld);
        world.addConstraint(j->_constraint.get(), connected != nullptr && !j->enableCollision);
        j->_builtBody = own;
        j->_builtConnected = connected;
        j->_builtAnchor = j->anchor;
        j->_builtAxis = j->axis;
        j->_builtEnableCollision = j->enableCollision;
        own->_rb->activate(true);
        if (connected != nullptr) connected->_rb->activate(true);
      }
      if (j->_constraint) j->UpdateConstraint();
    }
  }

  void RemoveConstraint(Joint& j) {
    world.removeConstraint(j._constraint.get());
    j._constraint.reset();
    j._builtBody = nullptr;
    j._builtConnected = nullptr;
  }

  // --- One step ------------------------------------------------------------------------

  void ApplyForces(float dt) {
    for (Rigidbody* b : bodies) {
      if (!b->_rb) continue;
      btRigidBody& rb = *b->_rb;
      const bool push = !b->_builtKinematic &&
                        (b->_force != Vector3(0.0f) || b->_impulse != Vector3(0.0f) ||
                         b->_deltaVelocity != Vector3(0.0f) || b->_torque != Vector3(0.0f) ||
                         b->_torqueImpulse != Vector3(0.0f) || b->_deltaAngularVelocity != Vector3(0.0f) ||
                         b->_angularAcceleration != Vector3(0.0f));
      if (push) {
        rb.applyCentralForce(bt::ToBt(b->_force));
        rb.applyTorque(bt::ToBt(b->_torque));
        rb.applyCentralImpulse(bt::ToBt(b->_impulse));
        rb.applyTorqueImpulse(bt::ToBt(b->_torqueImpulse));
        rb.setLinearVelocity(rb.getLinearVelocity() + bt::ToBt(b->_deltaVelocity));
        rb.setAngularVelocity(rb.getAngularVelocity() +
                              bt::ToBt(b->_deltaAngularVelocity + b->_angularAcceleration * dt));
        rb.activate();
      }
      b->_force = b->_impulse = b->_deltaVelocity = Vector3(0.0f);
      b->_torque = b->_torqueImpulse = b->_deltaAngularVelocity = b->_angularAcceleration = Vector3(0.0f);
      b->_stepVelocity = bt::FromBt(rb.getLinearVelocity());
      b->_stepAngularVelocity = bt::FromBt(rb.getAngularVelocity());
      b->_stepCenter = bt::FromBt(rb.getWorldTransform().getOrigin());
      b->_stepActive = rb.isActive();
    }
  }

  static void WriteBack(Rigidbody& b) {
    const btTransform& t = b._rb->getWorldTransform();
    Transform& tr = b.transform();
    tr.position(bt::FromBt(t.getOrigin()));
    tr.rotation(glm::normalize(bt::FromBt(t.getRotation())));
  }

  /// Returns whether any transform was written.
  bool WriteBackAll() {
    // Parents first: a child body's world pose is written after its parent has moved.
    std::vector<std::pair<int, Rigidbody*>> order;
    for (Rigidbody* b : bodies) {
      if (!b->_rb) continue;
      // A body that fell asleep in this step still moved in it.
      const bool moved = b->_builtKinematic ? (b->_movePosition || b->_moveRotation)
                                            : (b->_rb->isActive() || b->_stepActive);
      if (!moved) continue;
      int depth = 0;
      for (const Transform* t = b->transform().parent(); t != nullptr; t = t->parent()) ++depth;
      order.emplace_back(depth, b);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [depth, b] : order) {
      WriteBack(*b);
      b->_movePosition.reset();
      b->_moveRotation.reset();
    }
    if (order.empty()) return false;
    // Every dynamic body: a resting child of a moved one is carried, not moved by code.
    for (Rigidbody* b : bodies) {
      if (!b->_rb || b->_builtKinematic) continue;
      b->_writtenMatrix = b->transform().localToWorldMatrix();
      b->_written = true;
    }
    return true;
  }

  void Step(float dt) {
    stepTime = dt;
    Sync();
    ApplyForces(dt);
    world.stepSimulation(dt, 0);
    // Colliders that ride on moved bodies without being part of them (triggers, meshes).
    if (WriteBackAll()) {
      SyncColliders();
      for (Collider* c : colliders) c->_retired.clear();
    }
    world.updateAabbs();
  }

  // --- Contacts ------------------------------------------------------------------------

  struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    std::vector<Collider*>* found = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return o != self && o->getUserIndex() != 0;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
      if (cp.getDistance() > 0.0f) return 0;  // near, not touching
      const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
      Collider* c = ColliderOf(other);
      if (c != nullptr && std::find(found->begin(), found->end(), c) == found->end()) found->push_back(c);
      return 0;
    }
  };

  std::map<PairKey, TriggerPair> CollectTriggers() {
    std::map<PairKey, TriggerPair> now;
    std::vector<Collider*> found;
    for (Collider* t : colliders) {
      if (!t->_object || !t->_objectIsTrigger) continue;
      found.clear();
      OverlapCallback cb;
      cb.self = t->_object.get();
      cb.found = &found;
      world.contactTest(t->_object.get(), cb);
      for (Collider* other : found) {
        if (!MayPair(*t, *other)) continue;
        const PairKey key = KeyOf(*t, *other);
        if (now.count(key) != 0) continue;  // two triggers find each other
        Collider* lo = t->GetInstanceID() < other->GetInstanceID() ? t : other;
        now[key] = TriggerPair{lo, lo == t ? other : t};
      }
    }
    return now;
  }

  Vector3 PointVelocity(const Collider& c, const Vector3& point) const {
    const Rigidbody* b = c._body;
    if (b == nullptr || !b->_rb || b->_builtKinematic) {
      if (b != nullptr && b->_rb) return bt::FromBt(b->_rb->getLinearVelocity());
      return Vector3(0.0f);
    }
    return b->_stepVelocity + glm::cross(b->_stepAngularVelocity, point - b->_stepCenter);
  }

  std::map<PairKey, ContactPair> CollectContacts() {
    std::map<PairKey, ContactPair> now;
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      for (int k = 0; k < m->getNumContacts(); ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        if (p.getDistance() > kContactOffset) continue;
        Collider* c0 = ColliderOf(m->getBody0(), p.m_index0);
        Collider* c1 = ColliderOf(m->getBody1(), p.m_index1);
        if (c0 == nullptr || c1 == nullptr || !MayPair(*c0, *c1)) continue;
        ContactPair& pair = now[KeyOf(*c0, *c1)];
        const bool firstIsA = c0->GetInstanceID() < c1->GetInstanceID();
        if (!pair.a) {
          pair.a = firstIsA ? c0 : c1;
          pair.b = firstIsA ? c1 : c0;
        }
        // Bullet's normal points from body 1 to body 0; ours from the other towards a.
        const Vector3 n = bt::FromBt(p.m_normalWorldOnB) * (firstIsA ? 1.0f : -1.0f);
        ContactPoint cp;
        cp.point = (bt::FromBt(p.getPositionWorldOnA()) + bt::FromBt(p.getPositionWorldOnB())) * 0.5f;
        cp.normal = n;
        cp.separation = p.getDistance();
        cp.thisCollider = pair.a.get();
        cp.otherCollider = pair.b.get();
        pair.points.push_back(cp);
        pair.impulse += n * p.getAppliedImpulse();
      }
    }
    return now;
  }

  /// The record of a contact pair as seen from one side.
  Collision RecordFor(const ContactPair& pair, bool fromA, bool entering) const {
    Collider& self = fromA ? *pair.a : *pair.b;
    Collider& other = fromA ? *pair.b : *pair.a;
    Collision c;
    c.collider = &other;
    c.rigidbody = other.attachedRigidbody();
    if (entering) {
      c.contacts = pair.points;
      for (ContactPoint& p : c.contacts) {
        p.thisCollider = &self;
        p.otherCollider = &other;
        if (!fromA) p.normal = -p.normal;
      }
      c.impulse = fromA ? pair.impulse : -pair.impulse;
    }
    const Vector3 at = c.contacts.empty() ? self.bounds().center : c.contacts.front().point;
    c.relativeVelocity = PointVelocity(other, at) - PointVelocity(self, at);
    return c;
  }

  void Deliver() {
    struct TriggerEvent {
      Ref<Collider> a, b;
      bool enter;
    };
    struct CollisionEvent {
      Ref<Collider> a, b;
      bool enter;
      Collision forA, forB;
    };
    std::map<PairKey, TriggerPair> nowTriggers = CollectTriggers();
    std::map<PairKey, ContactPair> nowContacts = CollectContacts();

    std::vector<TriggerEvent> triggerEvents;
    for (const auto& [key, pair] : triggers)
      if (nowTriggers.count(key) == 0) triggerEvents.push_back({pair.a, pair.b, false});
    for (const auto& [key, pair] : nowTriggers)
      if (triggers.count(key) == 0) triggerEvents.push_back({pair.a, pair.b, true});
    std::vector<CollisionEvent> collisionEvents;
    for (const auto& [key, pair] : contacts)
      if (nowContacts.count(key) == 0 && pair.a && pair.b)
        collisionEvents.push_back({pair.a, pair.b, false, RecordFor(pair, true, false), RecordFor(pair, false, false)});
    for (const auto& [key, pair] : nowContacts)
      if (contacts.count(key) == 0)
        collisionEvents.push_back({pair.a, pair.b, true, RecordFor(pair, true, true), RecordFor(pair, false, true)});
    triggers = std::move(nowTriggers);
    contacts = std::move(nowContacts);

    // Exits before enters. A collider destroyed by an earlier handler drops its later events.
    auto ordered = [](auto& events) {
      std::stable_partition(events.begin(), events.end(), [](const auto& e) { return !e.enter; });
    };
    ordered(triggerEvents);
    ordered(collisionEvents);
    for (const TriggerEvent& e : triggerEvents)
      for (int side = 0; side < 2; ++side) {
        if (!e.a || !e.b) break;
        for (const Ref<Component>& r : Listeners(side == 0 ? *e.a : *e.b)) {
          Component* comp = r.get();
          if (comp == nullptr || !comp->IsAlive()) continue;
          if (!e.a || !e.b) break;
          Collider& other = side == 0 ? *e.b : *e.a;
          if (e.enter)
            comp->OnTriggerEnter(other);
          else
            comp->OnTriggerExit(other);
        }
      }
    for (const CollisionEvent& e : collisionEvents)
      for (int side = 0; side < 2; ++side) {
        if (!e.a || !e.b) break;
        const Collision& record = side == 0 ? e.forA : e.forB;
        for (const Ref<Component>& r : Listeners(side == 0 ? *e.a : *e.b)) {
          Component* comp = r.get();
          if (comp == nullptr || !comp->IsAlive()) continue;
          if (!e.a || !e.b) break;
          if (e.enter)
            comp->OnCollisionEnter(record);
          else
            comp->OnCollisionExit(record);
        }
      }
  }

  void ForgetPairs(const Collider& c) {
    std::erase_if(triggers, [&](const auto& kv) { return kv.second.a == &c || kv.second.b == &c; });
    std::erase_if(contacts, [&](const auto& kv) { return kv.second.a == &c || kv.second.b == &c; });
  }

  // --- Ray casts -----------------------------------------------------------------------

  struct RayCallback : btCollisionWorld::RayResultCallback {
    int mask = 0;
    bool hitTriggers = true;
    Vector3 from{0.0f};
    Vector3 direction{0.0f};
    float length = 0.0f;
    std::vector<RaycastHit>* all = nullptr;
    RaycastHit best;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o->getUserIndex() == kColliderObject) return Accepts(*static_cast<const Collider*>(o->getUserPointer()));
      return o->getUserIndex() == kBodyObject;
    }

    bool Accepts(const Collider& c) const {
      if (c.isTrigger && !hitTriggers) return false;
      const int layer = c.gameObject().layer;
      return layer >= 0 && layer < 32 && (static_cast<unsigned>(mask) & (1u << layer)) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      const int part = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
      Collider* c = ColliderOf(r.m_collisionObject, part);
      if (c == nullptr || !Accepts(*c)) return m_closestHitFraction;
      btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                       : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      RaycastHit hit;
      hit.distance = r.m_hitFraction * length;
      hit.point = from + direction * hit.distance;
      hit.collider = c;
      if (dynamic_cast<MeshCollider*>(c) != nullptr) {
        hit.triangleIndex = part;
        // Bullet turns a scaled mesh's normal without the scale: apply the inverse scale.
        const Collider::Pose& pose = c->_placed;
        const Vector3 local = glm::conjugate(pose.rotation) * bt::FromBt(n);
        n = bt::ToBt(pose.rotation * (local / pose.scale));
      }
      hit.normal = Vec::Normalized(bt::FromBt(n));
      if (Vec::Dot(hit.normal, direction) > 0.0f) hit.normal = -hit.normal;
      if (all != nullptr) {
        auto same = std::find_if(all->begin(), all->end(), [&](const RaycastHit& h) { return h.collider == c; });
        if (same == all->end())
          all->push_back(hit);
        else if (hit.distance < same->distance)
          *same = hit;
        return m_closestHitFraction;
      }
      if (r.m_hitFraction <= m_closestHitFraction) {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = hit;
      }
      return m_closestHitFraction;
    }
  };

  bool Raycast(const Ray& ray, float maxDistance, int mask, bool hitTriggers, RaycastHit* nearest,
               std::vector<RaycastHit>* all) {
    Sync();
    if (all != nullptr) all->clear();
    if (!(maxDistance > 0.0f) || Vec::SqrMagnitude(ray.direction) == 0.0f || world.getNumCollisionObjects() == 0)
      return false;
    // An unlimited ray ends just past the farthest corner of the world's box: the segment
    // stays short enough for single precision.
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    float reach = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 p((corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(), (corner & 4) ? hi.z() : lo.z());
      reach = std::max(reach, Vec::Distance(p, ray.origin));
    }
    const float length = std::min(maxDistance, reach + 1.0f);
    RayCallback cb;
    cb.mask = mask;
    cb.hitTriggers = hitTriggers;
    cb.from = ray.origin;
    cb.direction = ray.direction;
    cb.length = length;
    cb.all = all;
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world.rayTest(bt::ToBt(ray.origin), bt::ToBt(ray.origin + ray.direction * length), cb);
    if (all != nullptr) {
      std::sort(all->begin(), all->end(), [](const RaycastHit& x, const RaycastHit& y) {
        if (x.distance != y.distance) return x.distance < y.distance;
        return x.collider->GetInstanceID() < y.collider->GetInstanceID();
      });
      return !all->empty();
    }
    if (cb.best.collider == nullptr) return false;
    if (nearest != nullptr) *nearest = cb.best;
    return true;
  }
};

// --- PhysicsWorld ----------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
  while (!_impl->joints.empty()) Remove(*_impl->joints.back());
  while (!_impl->bodies.empty()) Remove(*_impl->bodies.back());
  while (!_impl->colliders.empty()) Remove(*_impl->colliders.back());
}

PhysicsWorld* PhysicsWorld::Current() {
  World* w = World::current();
  return w != nullptr ? &w->GetOrAddModule<PhysicsWorld>() : nullptr;
}

Vector3 PhysicsWorld::gravity() const { return _impl->gravity; }

void PhysicsWorld::gravity(const Vector3& g) {
  _impl->gravity = g;
  _impl->world.setGravity(bt::ToBt(g));
}

void PhysicsWorld::SyncTransforms() { _impl->Sync(); }

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers, RaycastHit* nearest,
                           std::vector<RaycastHit>* all) {
  return _impl->Raycast(ray, maxDistance, layerMask, hitTriggers, nearest, all);
}

void PhysicsWorld::PhysicsStep(World&, float fixedDeltaTime) {
  _impl->Step(fixedDeltaTime);
  _impl->Deliver();
}

void PhysicsWorld::OnComponentDestroyed(Component& component) {
  if (auto* c = dynamic_cast<Collider*>(&component); c != nullptr && c->_physics == this) Remove(*c);
  if (auto* b = dynamic_cast<Rigidbody*>(&component); b != nullptr && b->_physics == this) Remove(*b);
  if (auto* j = dynamic_cast<Joint*>(&component); j != nullptr && j->_physics == this) Remove(*j);
}

void PhysicsWorld::Add(Collider& c) {
  if (c._physics != nullptr) return;
  c._physics = this;
  _impl->colliders.push_back(&c);
}

void PhysicsWorld::Add(Rigidbody& b) {
  if (b._physics != nullptr) return;
  b._physics = this;
  _impl->bodies.push_back(&b);
}

void PhysicsWorld::Add(Joint& j) {
  if (j._physics != nullptr) return;
  j._physics = this;
  _impl->joints.push_back(&j);
}

void PhysicsWorld::Remove(Collider& c) {
  if (c._physics != this) return;
  Impl& impl = *_impl;
  if (c._object) impl.RemoveObject(c);
  if (Rigidbody* b = c._body; b != nullptr && b->_rb) {
    // Its shape goes with it: the body must let go now, not at the next sync.
    std::erase(b->_children, &c);
    std::erase(b->_pendingChildren, &c);
    impl.RebuildCompound(*b);
  }
  c._body = nullptr;
  impl.ForgetPairs(c);
  std::erase(impl.colliders, &c);
  c._retired.clear();
  c._physics = nullptr;
}

void PhysicsWorld::Remove(Rigidbody& b) {
  if (b._physics != this) return;
  Impl& impl = *_impl;
  for (Joint* j : impl.joints)
    if (j->connectedBody.get() == &b || j->_builtConnected == &b) j->_connectedLost = true;
  if (b._rb) impl.RemoveBody(b);
  std::erase(impl.bodies, &b);
  b._physics = nullptr;
}

void PhysicsWorld::Remove(Joint& j) {
  if (j._physics != this) return;
  if (j._constraint) _impl->RemoveConstraint(j);
  std::erase(_impl->joints, &j);
  j._physics = nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return _impl->world; }

void PhysicsWorld::Place(Collider& c) {
  if (c._physics == this && c._object) _impl->PlaceObject(c, c.ShapePose());
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object, int childIndex) {
  if (object == nullptr) return nullptr;
  if (object->getUserIndex() == kColliderObject) return static_cast<Collider*>(object->getUserPointer());
  if (object->getUserIndex() != kBodyObject) return nullptr;
  const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
  if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
  return static_cast<Collider*>(compound->getChildShape(childIndex)->getUserPointer());
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObjectWrapper* wrapper) {
  // A contact query hands over the leaf it met (a body's child shape, a mesh triangle): walk
  // up to the first shape that belongs to a collider.
  const btCollisionObject* object = wrapper != nullptr ? wrapper->getCollisionObject() : nullptr;
  for (; wrapper != nullptr; wrapper = wrapper->m_parent)
    if (void* owner = wrapper->getCollisionShape()->getUserPointer()) return static_cast<Collider*>(owner);
  return object != nullptr && object->getUserIndex() == kColliderObject
             ? static_cast<Collider*>(object->getUserPointer())
             : nullptr;
}

}  // namespace sg
