// The physics world's face: its components come and go here, each with a record in the
// world's pools, and a step is a sync, Bullet's simulation and the contact events.
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/BulletMath.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorldState.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace sg {

// Once installed, this replaces Bullet's own group and mask test. A dynamic body pairs with
// static, kinematic and dynamic objects alike; a kinematic body against a static collider gives no
// pair.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
  // Triggers are created without contact response, so this keeps them out of every pair, even with
  // a dynamic body.
  if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
  return !(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
}

PhysicsWorld::Impl::Impl(PhysicsWorld& physics) : owner(&physics) {
  world.setGravity(bt::ToBt(gravity));
  world.setForceUpdateAllAabbs(false);  // static objects update their boxes when they move
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
}

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>(*this)) {}

// Joints go first because their constraints refer to bodies, then bodies because their compounds
// point at collider shapes. Each Remove erases its entry from the list, so taking the last one
// until the list is empty ends the loop, and it also clears the component's handle.
PhysicsWorld::~PhysicsWorld() {
  while (!_impl->joints.empty()) Remove(*_impl->jointRecords[_impl->joints.back()].owner);
  while (!_impl->bodies.empty()) Remove(*_impl->bodyRecords[_impl->bodies.back()].owner);
  while (!_impl->colliders.empty()) Remove(*_impl->colliderRecords[_impl->colliders.back()].owner);
}

PhysicsWorld* PhysicsWorld::Current() {
  World* w = World::current();
  return w != nullptr ? &w->GetOrAddModule<PhysicsWorld>() : nullptr;
}

Vector3 PhysicsWorld::gravity() const { return _impl->gravity; }

void PhysicsWorld::gravity(const Vector3& g) {
  _impl->gravity = g;
  // Bodies ignore the world's gravity by flag; they get the new value, and are woken by it, when
  // ApplySettings runs in the next sync.
  _impl->world.setGravity(bt::ToBt(g));
}

void PhysicsWorld::SyncTransforms() { _impl->Sync(); }

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers, RaycastHit* nearest,
                           std::vector<RaycastHit>* all) {
  return _impl->Raycast(ray, maxDistance, layerMask, hitTriggers, nearest, all);
}

void PhysicsWorld::PhysicsStep(World&, float fixedDeltaTime) {
  _impl->Step(fixedDeltaTime);
  // Comes after the step, so the events describe the poses the simulation ended with.
  _impl->contacts.Update(*_impl);
}

void PhysicsWorld::OnComponentDestroyed(Component& component) {
  // The world is compared because the component may be registered elsewhere or not at all; only
  // this world's records are touched.
  if (auto* c = dynamic_cast<Collider*>(&component); c != nullptr && c->_handle.world == this) Remove(*c);
  if (auto* b = dynamic_cast<Rigidbody*>(&component); b != nullptr && b->_handle.world == this) Remove(*b);
  if (auto* j = dynamic_cast<Joint*>(&component); j != nullptr && j->_handle.world == this) Remove(*j);
}

void PhysicsWorld::Add(Collider& c) {
  // A component that already holds a valid handle keeps its record, so adding it twice does not
  // list it twice.
  if (c._handle.valid()) return;
  const std::int32_t index = _impl->colliderRecords.Add();
  _impl->colliderRecords[index].owner = &c;
  _impl->colliders.push_back(index);
  // The generation tells this record from a later one in the same slot. Nothing enters Bullet
  // here; the next sync builds what is needed.
  c._handle = PhysicsHandle{this, index, _impl->colliderRecords.Generation(index), PhysicsRecordKind::Collider};
}

void PhysicsWorld::Add(Rigidbody& b) {
  if (b._handle.valid()) return;
  const std::int32_t index = _impl->bodyRecords.Add();
  _impl->bodyRecords[index].owner = &b;
  _impl->bodies.push_back(index);
  b._handle = PhysicsHandle{this, index, _impl->bodyRecords.Generation(index), PhysicsRecordKind::Body};
}

void PhysicsWorld::Add(Joint& j) {
  if (j._handle.valid()) return;
  const std::int32_t index = _impl->jointRecords.Add();
  _impl->jointRecords[index].owner = &j;
  _impl->joints.push_back(index);
  j._handle = PhysicsHandle{this, index, _impl->jointRecords.Generation(index), PhysicsRecordKind::Joint};
}

void PhysicsWorld::Remove(Collider& c) {
  if (c._handle.world != this) return;
  if (!Holds(c._handle)) {  // its record is gone: the slot is another record's now
    c._handle = PhysicsHandle{};
    return;
  }
  Impl& impl = *_impl;
  const std::int32_t index = c._handle.index;
  ColliderRecord& record = impl.colliderRecords[index];
  if (record.object) impl.RemoveObject(record);
  if (record.body >= 0) {
    // Its shape goes with it: the body must let go now, not at the next sync.
    BodyRecord& body = impl.bodyRecords[record.body];
    if (body.rb) {
      // Must come before the rebuild, which adds a shape for each index still in children. The
      // pending list is cleaned too, so it does not keep the index of a freed record.
      std::erase(body.children, index);
      std::erase(body.pendingChildren, index);
      impl.RebuildCompound(body);
    }
  }
  // Done while the collider still has its record, so the tracker keeps no contact with it.
  impl.contacts.Forget(c);
  std::erase(impl.colliders, index);
  impl.colliderRecords.Free(index);
  c._handle = PhysicsHandle{};
}

void PhysicsWorld::Remove(Rigidbody& b) {
  if (b._handle.world != this) return;
  if (!Holds(b._handle)) {  // its record is gone: the slot is another record's now
    b._handle = PhysicsHandle{};
    return;
  }
  Impl& impl = *_impl;
  const std::int32_t index = b._handle.index;
  for (const std::int32_t j : impl.joints) {
    JointRecord& joint = impl.jointRecords[j];
    // builtConnected is checked as well because connectedBody may already read null while the body
    // is being destroyed. Without the mark, SyncJoints would take that null for a joint to the
    // world.
    if (joint.owner->connectedBody.get() == &b || joint.builtConnected == &b) joint.connectedLost = true;
  }
  BodyRecord& record = impl.bodyRecords[index];
  // Also takes down the constraints on this body and frees its children, while the record still
  // exists.
  if (record.rb) impl.RemoveBody(record);
  // Colliders that were waiting to join it this sync join nothing.
  for (const std::int32_t c : impl.colliders)
    if (impl.colliderRecords[c].body == index) impl.colliderRecords[c].body = -1;
  std::erase(impl.bodies, index);
  impl.bodyRecords.Free(index);
  b._handle = PhysicsHandle{};
}

void PhysicsWorld::Remove(Joint& j) {
  if (j._handle.world != this) return;
  if (!Holds(j._handle)) {  // its record is gone: the slot is another record's now
    j._handle = PhysicsHandle{};
    return;
  }
  const std::int32_t index = j._handle.index;
  JointRecord& record = _impl->jointRecords[index];
  // The constraint leaves the Bullet world before the record that owns it is freed.
  if (record.constraint) _impl->RemoveConstraint(record);
  std::erase(_impl->joints, index);
  _impl->jointRecords.Free(index);
  j._handle = PhysicsHandle{};
}

bool PhysicsWorld::Impl::Holds(const PhysicsHandle& h) const {
  if (h.world != owner) return false;
  // Each kind has its own pool, so the same index can name a collider, a body and a joint at once;
  // the kind says which pool's generation to compare.
  switch (h.kind) {
    case PhysicsRecordKind::Collider:
      return colliderRecords.Holds(h.index, h.generation);
    case PhysicsRecordKind::Body:
      return bodyRecords.Holds(h.index, h.generation);
    case PhysicsRecordKind::Joint:
      return jointRecords.Holds(h.index, h.generation);
  }
  return false;
}

bool PhysicsWorld::Holds(const PhysicsHandle& handle) const { return _impl->Holds(handle); }

ColliderRecord& PhysicsWorld::Record(const Collider& c) { return _impl->Record(c); }
BodyRecord& PhysicsWorld::Record(const Rigidbody& b) { return _impl->Record(b); }
JointRecord& PhysicsWorld::Record(const Joint& j) { return _impl->Record(j); }

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return _impl->world; }

void PhysicsWorld::Place(Collider& c) {
  if (c._handle.world != this) return;
  ColliderRecord& record = _impl->Record(c);
  // A collider that is part of a body has no object of its own, so nothing happens here and its
  // place is taken in by the next sync. PlaceObject returns early if nothing changed.
  if (record.object) _impl->PlaceObject(record, c.ShapePose());
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object, int childIndex) {
  if (object == nullptr) return nullptr;
  // The user index says what the user pointer is: a Collider on a standalone object, but a
  // Rigidbody on a body's object, which must not be cast to a collider.
  if (object->getUserIndex() == kColliderObject) return static_cast<Collider*>(object->getUserPointer());
  if (object->getUserIndex() != kBodyObject) return nullptr;
  const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
  // An index outside the compound, such as -1 for no child, names no collider.
  if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
  return static_cast<Collider*>(compound->getChildShape(childIndex)->getUserPointer());
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObjectWrapper* wrapper) {
  // A contact query hands over the leaf it met (a body's child shape, a mesh triangle): walk
  // up to the first shape that belongs to a collider.
  const btCollisionObject* object = wrapper != nullptr ? wrapper->getCollisionObject() : nullptr;
  // The loop leaves wrapper null when no shape has an owner, which is why the object was fetched
  // beforehand.
  for (; wrapper != nullptr; wrapper = wrapper->m_parent)
    if (void* owner = wrapper->getCollisionShape()->getUserPointer()) return static_cast<Collider*>(owner);
  // With no owner on any shape, a standalone object still knows its collider. A body's object
  // gives null, since its pointer is the Rigidbody and the child is unknown.
  return object != nullptr && object->getUserIndex() == kColliderObject
             ? static_cast<Collider*>(object->getUserPointer())
             : nullptr;
}

}  // namespace sg
