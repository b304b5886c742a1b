// Ray casts against the world's colliders: Bullet's ray test over the broadphase, filtered by
// layer mask and trigger flag, with the nearest hit or every collider's nearest hit.
#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorldState.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

namespace sg {
namespace {

// Bullet first asks needsCollision about a whole object, then reports each narrow-phase hit to
// addSingleResult. A non-null `all` collects one hit per collider; otherwise `best` holds the
// nearest.
struct RayCallback : btCollisionWorld::RayResultCallback {
  PhysicsWorld::Impl* physics = nullptr;
  int mask = 0;
  bool hitTriggers = true;
  Vector3 from{0.0f};
  Vector3 direction{0.0f};
  float length = 0.0f;
  std::vector<RaycastHit>* all = nullptr;
  RaycastHit best;

  // A body is let through unfiltered because its colliders can differ in layer; addSingleResult
  // tests the one that was hit.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == kColliderObject) return Accepts(*static_cast<const Collider*>(o->getUserPointer()));
    return o->getUserIndex() == kBodyObject;
  }

  bool Accepts(const Collider& c) const {
    if (c.isTrigger && !hitTriggers) return false;
    const int layer = c.gameObject().layer;
    // A layer outside 0 to 31 matches no mask, not even AllLayers. The unsigned shift keeps layer
    // 31 well defined.
    return layer >= 0 && layer < 32 && (static_cast<unsigned>(mask) & (1u << layer)) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound shape Bullet puts the child index in this field, for a mesh the triangle
    // index.
    const int part = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = PhysicsWorld::ColliderOf(r.m_collisionObject, part);
    // Returning the fraction unchanged leaves the ray at its length, so a refused collider does
    // not hide what lies behind it.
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
      const Collider::Pose& pose = physics->Record(*c).placed;
      // Worked in the mesh's local axes: with scale (2, 1, 1), the normal (0.71, 0.71, 0) becomes
      // (0.35, 0.71, 0), and (0.45, 0.89, 0) once normalized.
      const Vector3 local = glm::conjugate(pose.rotation) * bt::FromBt(n);
      n = bt::ToBt(pose.rotation * (local / pose.scale));
    }
    hit.normal = Vec::Normalized(bt::FromBt(n));
    if (Vec::Dot(hit.normal, direction) > 0.0f) hit.normal = -hit.normal;
    if (all != nullptr) {
      // A mesh can report several triangles, so a collider seen before only has its entry replaced
      // by a nearer hit. The closest fraction is not lowered in this mode, or farther colliders
      // would be cut off.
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

}  // namespace

bool PhysicsWorld::Impl::Raycast(const Ray& ray, float maxDistance, int mask, bool hitTriggers, RaycastHit* nearest,
                                 std::vector<RaycastHit>* all) {
  Sync();
  if (all != nullptr) all->clear();
  // Written as a negation so that a NaN distance is refused as well.
  if (!(maxDistance > 0.0f) || Vec::SqrMagnitude(ray.direction) == 0.0f || world.getNumCollisionObjects() == 0)
    return false;
  // An unlimited ray ends just past the farthest corner of the world's box: the segment
  // stays short enough for single precision.
  btVector3 lo, hi;
  broadphase.getBroadphaseAabb(lo, hi);
  float reach = 0.0f;
  for (int corner = 0; corner < 8; ++corner) {
    // The bits of corner pick lo or hi per axis: corner 5 (binary 101) takes hi x, lo y, hi z.
    const Vector3 p((corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(), (corner & 4) ? hi.z() : lo.z());
    reach = std::max(reach, Vec::Distance(p, ray.origin));
  }
  // With the farthest corner 20 away, an infinite maxDistance gives 21 and a maxDistance of 5
  // stays 5.
  const float length = std::min(maxDistance, reach + 1.0f);
  RayCallback cb;
  cb.physics = this;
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
      // Equal distances are ordered by instance id, so the result does not depend on the order in
      // which Bullet reported them.
      if (x.distance != y.distance) return x.distance < y.distance;
      return x.collider->GetInstanceID() < y.collider->GetInstanceID();
    });
    return !all->empty();
  }
  if (cb.best.collider == nullptr) return false;
  if (nearest != nullptr) *nearest = cb.best;
  return true;
}

}  // namespace sg
