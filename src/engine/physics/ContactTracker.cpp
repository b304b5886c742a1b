/*
 * Turns the state after a physics step into enter and exit events. Update lists this step's
 * trigger overlaps and solid contacts, merges them by key with the last step's lists, makes events
 * from the differences, and swaps the lists before handlers run. Pairs hold plain pointers, so a
 * collider leaving the world has to go through Forget; events hold Ref, which lets delivery notice
 * a collider that is gone. The arrays are members reused between steps, so a handler must not
 * start another Update.
 */
#include "engine/physics/ContactTracker.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorldState.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace sg {
namespace {

constexpr float kContactOffset = 0.01f;  ///< solid surfaces this close count as touching

// The lower id goes first, so both orders of the same two colliders give one key: ids 7 and 3
// become {3, 7} either way.
ContactTracker::PairKey KeyOf(const Collider& x, const Collider& y) {
  const std::int64_t i = x.GetInstanceID();
  const std::int64_t j = y.GetInstanceID();
  return i < j ? ContactTracker::PairKey{i, j} : ContactTracker::PairKey{j, i};
}

/// Components that hear about a collider's contacts: its object's, then its body's object's.
std::vector<Ref<Component>> Listeners(Collider& c) {
  // References instead of plain pointers, because a handler may destroy a component further down
  // this list.
  std::vector<Ref<Component>> out;
  auto addAll = [&](SceneObject& o) {
    for (const auto& comp : o.components())
      if (comp.get() != &o.transform() && comp->IsAlive()) out.emplace_back(comp.get());
  };
  addAll(c.gameObject());
  // A body on the collider's own object adds nothing here, or its components would hear the same
  // event twice.
  if (Rigidbody* body = c.attachedRigidbody(); body != nullptr && &body->gameObject() != &c.gameObject())
    addAll(body->gameObject());
  return out;
}

/// Whether two colliders may interact at all.
bool MayPair(Collider& x, Collider& y) {
  if (&x == &y || &x.gameObject() == &y.gameObject()) return false;
  Rigidbody* bx = x.attachedRigidbody();
  // Two colliders without a body may pair, two on the same body may not. The null test comes first
  // because two missing bodies would compare equal and be refused.
  return bx == nullptr || bx != y.attachedRigidbody();
}

/// The colliders a trigger's Bullet object touches (distance at most 0).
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
    // Self can be on either side of the result, so the other side is found by comparison.
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
    Collider* c = PhysicsWorld::ColliderOf(other);
    // One overlap can give several contact points; the search keeps the collider listed once.
    if (c != nullptr && std::find(found->begin(), found->end(), c) == found->end()) found->push_back(c);
    return 0;
  }
};

}  // namespace

// A collider that comes back while still touching the same partner is no longer listed, so the
// pair counts as new and gets an enter.
void ContactTracker::Forget(const Collider& c) {
  const std::int64_t id = c.GetInstanceID();
  auto involves = [&](const Pair& p) { return p.key.a == id || p.key.b == id; };
  std::erase_if(_triggers, involves);
  std::erase_if(_contacts, involves);
}

void ContactTracker::CollectTriggers(PhysicsWorld::Impl& physics) {
  _nowTriggers.resize(0);
  for (const std::int32_t index : physics.colliders) {
    ColliderRecord& record = physics.colliderRecords[index];
    // The query starts from triggers that have a Bullet object of their own; a solid collider is
    // found from the trigger's side.
    if (!record.object || !record.objectIsTrigger) continue;
    Collider& t = *record.owner;
    _found.resize(0);
    OverlapCallback cb;
    cb.self = record.object.get();
    cb.found = &_found;
    physics.world.contactTest(record.object.get(), cb);
    for (Collider* other : _found) {
      if (!MayPair(t, *other)) continue;
      Collider* lo = t.GetInstanceID() < other->GetInstanceID() ? &t : other;
      _nowTriggers.push_back(Pair{KeyOf(t, *other), lo, lo == &t ? other : &t});
    }
  }
  // Two triggers find each other: keep one of the two.
  std::sort(_nowTriggers.begin(), _nowTriggers.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
  // unique drops only neighbours, so it depends on the sort above. Both copies carry the same a
  // and b, so either may stay.
  _nowTriggers.erase(std::unique(_nowTriggers.begin(), _nowTriggers.end(),
                                 [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                     _nowTriggers.end());
}

void ContactTracker::CollectContacts(PhysicsWorld::Impl& physics) {
  // Every touching point, then grouped by pair in the order the manifolds gave them.
  _points.resize(0);
  const int count = physics.dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = physics.dispatcher.getManifoldByIndexInternal(i);
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      // A manifold can hold points whose surfaces are apart: a gap of 0.005 or an overlap of -0.02
      // passes, a gap of 0.02 does not.
      if (p.getDistance() > kContactOffset) continue;
      // Colliders are looked up per point, not per manifold, so one manifold between two bodies
      // can feed several pairs.
      Collider* c0 = PhysicsWorld::ColliderOf(m->getBody0(), p.m_index0);
      Collider* c1 = PhysicsWorld::ColliderOf(m->getBody1(), p.m_index1);
      if (c0 == nullptr || c1 == nullptr || !MayPair(*c0, *c1)) continue;
      const bool firstIsA = c0->GetInstanceID() < c1->GetInstanceID();
      PointOf& out = _points.emplace_back();
      out.key = KeyOf(*c0, *c1);
      out.order = static_cast<std::uint32_t>(_points.size() - 1);
      out.a = firstIsA ? c0 : c1;
      out.b = firstIsA ? c1 : c0;
      // Bullet's normal points from body 1 to body 0; ours from the other towards a.
      const Vector3 n = bt::FromBt(p.m_normalWorldOnB) * (firstIsA ? 1.0f : -1.0f);
      out.point.point = (bt::FromBt(p.getPositionWorldOnA()) + bt::FromBt(p.getPositionWorldOnB())) * 0.5f;
      out.point.normal = n;
      out.point.separation = p.getDistance();
      out.point.thisCollider = out.a;
      out.point.otherCollider = out.b;
      // The normal already points towards a, so this is the push on a: normal (0, 1, 0) with
      // impulse 3 gives (0, 3, 0), and RecordFor hands b (0, -3, 0).
      out.impulse = n * p.getAppliedImpulse();
    }
  }
  // Sorted in place (a stable sort would take a buffer every step).
  std::sort(_points.begin(), _points.end(), [](const PointOf& x, const PointOf& y) {
    // The order tie-break makes the result unique, so the first contact of a pair is the first one
    // its manifolds gave.
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  });
  _nowContacts.resize(0);
  for (std::uint32_t i = 0; i < _points.size(); ++i) {
    const PointOf& p = _points[i];
    // Equal keys are neighbours after the sort, so comparing with the last pair is enough. Keys K,
    // K, L give K firstPoint 0 with 2 points and L firstPoint 2 with 1.
    if (_nowContacts.empty() || !(_nowContacts.back().key == p.key))
      _nowContacts.push_back(Pair{p.key, p.a, p.b, i, 0, Vector3(0.0f)});
    Pair& pair = _nowContacts.back();
    ++pair.pointCount;
    pair.impulse += p.impulse;
  }
}

Vector3 ContactTracker::PointVelocity(PhysicsWorld::Impl& physics, const Collider& c,
                                      const Vector3& point) const {
  const std::int32_t bodyIndex = physics.Record(c).body;
  // A collider outside a rigid body counts as standing still.
  if (bodyIndex < 0) return Vector3(0.0f);
  const BodyRecord& b = physics.bodyRecords[bodyIndex];
  if (!b.rb) return Vector3(0.0f);
  if (b.builtKinematic) return bt::FromBt(b.rb->getLinearVelocity());
  // Velocity of the point, not of the centre: a spin of (0, 0, 2) at offset (1, 0, 0) adds (0, 2,
  // 0).
  return b.stepVelocity + glm::cross(b.stepAngularVelocity, point - b.stepCenter);
}

Collision ContactTracker::RecordFor(PhysicsWorld::Impl& physics, const Pair& pair, bool fromA,
                                    bool entering) const {
  Collider& self = fromA ? *pair.a : *pair.b;
  Collider& other = fromA ? *pair.b : *pair.a;
  Collision c;
  c.collider = &other;
  c.rigidbody = other.attachedRigidbody();
  if (entering) {
    c.contacts.reserve(pair.pointCount);
    // firstPoint is an index into this step's _points. An exiting pair comes from the last step,
    // whose points are overwritten by now, so only an enter may read them.
    for (std::uint32_t i = 0; i < pair.pointCount; ++i) {
      ContactPoint p = _points[pair.firstPoint + i].point;
      p.thisCollider = &self;
      p.otherCollider = &other;
      if (!fromA) p.normal = -p.normal;
      c.contacts.push_back(p);
    }
    c.impulse = fromA ? pair.impulse : -pair.impulse;
  }
  // On exit there is no contact point, so each side measures at its own bounds centre and the two
  // relative velocities need not be exact opposites.
  const Vector3 at = c.contacts.empty() ? self.bounds().center : c.contacts.front().point;
  c.relativeVelocity = PointVelocity(physics, other, at) - PointVelocity(physics, self, at);
  return c;
}

void ContactTracker::Update(PhysicsWorld::Impl& physics) {
  CollectTriggers(physics);
  CollectContacts(physics);

  // What changed: walk the last and the current lists side by side (both sorted by key).
  _triggerEvents.resize(0);
  _collisionEvents.resize(0);
  // Last step {1,2}, {1,5} and now {1,5}, {2,3}: {1,2} left, {1,5} passes silently, {2,3} entered.
  auto compare = [](const std::vector<Pair>& before, const std::vector<Pair>& now, auto&& left, auto&& entered) {
    size_t i = 0, j = 0;
    while (i < before.size() || j < now.size()) {
      // Testing j against the end first keeps now[j] in range, here and in the next branch.
      if (j == now.size() || (i < before.size() && before[i].key < now[j].key)) {
        left(before[i++]);
      } else if (i == before.size() || now[j].key < before[i].key) {
        entered(now[j++]);
      } else {
        ++i;
        ++j;
      }
    }
  };
  compare(
      _triggers, _nowTriggers, [&](const Pair& p) { _triggerEvents.push_back({p.a, p.b, false}); },
      [&](const Pair& p) { _triggerEvents.push_back({p.a, p.b, true}); });
  compare(
      _contacts, _nowContacts,
      [&](const Pair& p) {
        // Both sides' records are built before delivery, so what handlers move or change does not
        // alter them.
        _collisionEvents.push_back(
            {p.a, p.b, false, RecordFor(physics, p, true, false), RecordFor(physics, p, false, false)});
      },
      [&](const Pair& p) {
        _collisionEvents.push_back(
            {p.a, p.b, true, RecordFor(physics, p, true, true), RecordFor(physics, p, false, true)});
      });
  // The swap has to precede delivery: when a handler removes a collider, Forget must find this
  // step's pairs in _triggers and _contacts, or dead pointers would reach the next step.
  std::swap(_triggers, _nowTriggers);
  std::swap(_contacts, _nowContacts);
  DeliverEvents();
}

void ContactTracker::DeliverEvents() {
  // Exits before enters, each in key order. A collider destroyed by an earlier handler drops
  // its later events.
  auto ordered = [](auto& events) {
    // The partition is stable, which preserves the key order within exits and within enters.
    std::stable_partition(events.begin(), events.end(), [](const auto& e) { return !e.enter; });
  };
  ordered(_triggerEvents);
  ordered(_collisionEvents);
  for (const TriggerEvent& e : _triggerEvents)
    for (int side = 0; side < 2; ++side) {
      if (!e.a || !e.b) break;
      for (const Ref<Component>& r : Listeners(side == 0 ? *e.a : *e.b)) {
        Component* comp = r.get();
        if (comp == nullptr || !comp->IsAlive()) continue;
        // The handler just called may have destroyed either collider. This break ends the listener
        // loop, and the check at the top of the side loop then ends the event.
        if (!e.a || !e.b) break;
        Collider& other = side == 0 ? *e.b : *e.a;
        if (e.enter)
          comp->OnTriggerEnter(other);
        else
          comp->OnTriggerExit(other);
      }
    }
  // Solid contacts come after all trigger events, so a collider destroyed by a trigger handler
  // gets no collision event here.
  for (const CollisionEvent& e : _collisionEvents)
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

}  // namespace sg
