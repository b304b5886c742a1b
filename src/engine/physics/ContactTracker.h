#pragma once
// Contact events of one physics world (physics internals only). Each step it lists the pairs
// that touch now (trigger overlaps by one exact query per trigger, solid contacts from the
// solver's manifolds), compares them with the previous step's list and delivers the exits and
// enters. Both lists are flat arrays sorted by the pair's instance ids, kept between steps.
#include "engine/core/Object.h"
#include "engine/math/Vector.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"

#include <cstdint>
#include <vector>

namespace sg {

class Collider;

class ContactTracker {
 public:
  /// Finds this step's overlaps and contacts and delivers what changed since the last step.
  void Update(PhysicsWorld::Impl& physics);
  /// Drops every pair of a collider that leaves the world, without events.
  void Forget(const Collider& collider);

  /// Unordered pair of colliders, by instance id (a stable, deterministic order).
  struct PairKey {
    std::int64_t a = 0;
    std::int64_t b = 0;
    auto operator<=>(const PairKey&) const = default;
  };

 private:
  /// Two colliders that touch. The pointers stay valid while the pair is listed: a collider
  /// that leaves the world is forgotten at once.
  struct Pair {
    PairKey key;
    Collider* a = nullptr;  ///< the one with the lower instance id
    Collider* b = nullptr;
    std::uint32_t firstPoint = 0;  ///< solid contacts: this pair's points in _points
    std::uint32_t pointCount = 0;
    Vector3 impulse{0.0f};  ///< solid contacts: on a
  };
  /// One contact point met in a manifold, before the points are grouped by pair.
  struct PointOf {
    PairKey key;
    std::uint32_t order = 0;  ///< place among the step's points (keeps a pair's points in order)
    Collider* a = nullptr;
    Collider* b = nullptr;
    ContactPoint point;  ///< seen from a
    Vector3 impulse{0.0f};
  };
  struct TriggerEvent {
    Ref<Collider> a, b;
    bool enter;
  };
  struct CollisionEvent {
    Ref<Collider> a, b;
    bool enter;
    Collision forA, forB;
  };

  void CollectTriggers(PhysicsWorld::Impl& physics);
  void CollectContacts(PhysicsWorld::Impl& physics);
  Vector3 PointVelocity(PhysicsWorld::Impl& physics, const Collider& c, const Vector3& point) const;
  Collision RecordFor(PhysicsWorld::Impl& physics, const Pair& pair, bool fromA, bool entering) const;
  void DeliverEvents();

  std::vector<Pair> _triggers;     ///< trigger overlaps of the last step, by key
  std::vector<Pair> _contacts;     ///< solid contacts of the last step, by key
  std::vector<Pair> _nowTriggers;  ///< this step's, while it is compared with the last
  std::vector<Pair> _nowContacts;
  std::vector<PointOf> _points;  ///< this step's contact points, grouped by pair
  std::vector<Collider*> _found;
  std::vector<TriggerEvent> _triggerEvents;
  std::vector<CollisionEvent> _collisionEvents;
};

}  // namespace sg
