// Collide-and-slide: sweep the capsule along the motion (Bullet's convex sweep against every
// solid collider, triangle meshes included), stop a small gap before the first surface, take
// the motion's part along that surface and sweep again, up to four times. Before moving, the
// capsule is pushed out of anything it overlaps (a surface rebuilt around it, say).
#include "engine/physics/CharacterController.h"

#include "engine/core/Fields.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace sg {
namespace {

constexpr float kGap = 0.005f;  ///< model units kept between the capsule and what it touches
constexpr int kMaxSlides = 4;
constexpr int kMaxPushes = 4;

bool Solid(const btCollisionObject* o, const btCollisionObject* self) {
  return o != self && o->getUserIndex() != 0 && o->hasContactResponse();
}

/// Nearest surface in the way of the sweep (surfaces the motion only grazes or leaves are not).
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  const btCollisionObject* self = nullptr;
  btVector3 direction;
  btVector3 normal{0, 1, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Solid(static_cast<const btCollisionObject*>(proxy->m_clientObject), self);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() < 1e-12f) return m_closestHitFraction;
    n.normalize();
    if (n.dot(direction) > -1e-4f) return m_closestHitFraction;
    if (r.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = r.m_hitFraction;
      normal = n;
    }
    return m_closestHitFraction;
  }
};

/// The deepest overlap of the capsule with a solid collider, as the push that ends it.
struct PushCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self = nullptr;
  btVector3 push{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Solid(static_cast<const btCollisionObject*>(proxy->m_clientObject), self);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() >= 0.0f) return 0;
    // Bullet's normal points from body 1 towards body 0.
    const btVector3 out = (w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB) *
                          (-cp.getDistance());
    if (out.length2() > push.length2()) push = out;
    return 0;
  }
};

}  // namespace

bool CharacterController::UpdateShape(const Vector3& scale) {
  const CapsuleCollider::Dimensions d = CapsuleCollider::Scaled(radius, height, 1, scale);
  if (ShapeMadeFrom(CapsuleParameters(d))) return false;
  ReplaceShape(MakeCapsuleShape(d));
  return true;
}

Bounds CharacterController::ComputeBounds(const Pose& pose) const {
  return CapsuleBounds(CapsuleCollider::Scaled(radius, height, 1, pose.scale), pose);
}

Vector3 CharacterController::Depenetrate(Vector3 position) {
  PhysicsWorld& physics = *PhysicsWorld::Current();
  btCollisionObject* self = bulletObject();
  for (int pass = 0; pass < kMaxPushes; ++pass) {
    self->setWorldTransform(bt::ToBt(position, Quaternion(1.0f, 0.0f, 0.0f, 0.0f)));
    physics.bullet().updateSingleAabb(self);
    PushCallback cb;
    cb.self = self;
    physics.bullet().contactTest(self, cb);
    if (cb.push.length2() == 0.0f) break;
    position += bt::FromBt(cb.push) + Vec::Normalized(bt::FromBt(cb.push)) * kGap;
  }
  return position;
}

CollisionFlags CharacterController::Move(const Vector3& motion) {
  _flags = CollisionFlags::None;
  PhysicsWorld* physics = PhysicsWorld::Current();
  if (physics == nullptr || !IsAlive() || !isActiveAndEnabled()) return _flags;
  physics->SyncTransforms();
  auto* convex = dynamic_cast<btConvexShape*>(shape());
  const Vector3 start = ShapePose().position;
  Vector3 position = start;
  if (convex == nullptr || bulletObject() == nullptr) {
    position += motion;  // no size: nothing to collide with
  } else {
    position = Depenetrate(position);
    const float groundCos = std::cos(slopeLimit * Mathf::Deg2Rad);
    const btQuaternion upright(0, 0, 0, 1);
    Vector3 remaining = motion;
    for (int slide = 0; slide < kMaxSlides; ++slide) {
      const float length = Vec::Magnitude(remaining);
      if (length < 1e-6f) break;
      const Vector3 direction = remaining / length;
      SweepCallback cb;
      cb.self = bulletObject();
      cb.direction = bt::ToBt(direction);
      physics->bullet().convexSweepTest(convex, btTransform(upright, bt::ToBt(position)),
                                        btTransform(upright, bt::ToBt(position + remaining)), cb);
      if (!cb.hasHit()) {
        position += remaining;
        break;
      }
      // Up to the surface, then back off along its normal to keep the gap.
      const Vector3 n = bt::FromBt(cb.normal);
      const float travel = cb.m_closestHitFraction * length;
      position += direction * travel + n * kGap;
      if (n.y >= groundCos)
        _flags = _flags | CollisionFlags::Below;
      else if (n.y <= -groundCos)
        _flags = _flags | CollisionFlags::Above;
      else
        _flags = _flags | CollisionFlags::Sides;
      // Slide: what is left of the motion, without its part into the surface.
      Vector3 rest = direction * (length - travel);
      rest -= n * Vec::Dot(rest, n);
      if (Vec::Dot(rest, motion) <= 0.0f) break;
      remaining = rest;
    }
  }
  const Vector3 moved = position - start;
  transform().position(transform().position() + moved);
  physics->Place(*this);
  const float dt = Time::deltaTime();
  _velocity = dt > 0.0f ? moved / dt : Vector3(0.0f);
  return _flags;
}

void CharacterController::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v.Field("radius", radius);
  v.Field("height", height);
  v.Field("center", center);
  v.Field("slopeLimit", slopeLimit);
}

}  // namespace sg
