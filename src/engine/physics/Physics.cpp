/*
 * Forwards each query and setting to the physics world that is current at the moment of the call,
 * so nothing is kept here between calls. The overloads funnel into the two that take a Ray; those
 * settle the trigger option against the world's flag and ask the world for the nearest hit or for
 * the list of hits. Without a current world, queries find nothing, setters do nothing and getters
 * return the starting values.
 */
#include "engine/physics/Physics.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace sg {
namespace {

// UseGlobal lands in the default branch, which reads the world's flag anew for each query.
bool HitTriggers(const PhysicsWorld& physics, QueryTriggerInteraction q) {
  switch (q) {
    case QueryTriggerInteraction::Ignore: return false;
    case QueryTriggerInteraction::Collide: return true;
    default: return physics.queriesHitTriggers;
  }
}

}  // namespace

// A hit that was never filled has no collider, so this and rigidbody() give null for it.
Transform* RaycastHit::transform() const { return collider != nullptr ? &collider->transform() : nullptr; }

Rigidbody* RaycastHit::rigidbody() const { return collider != nullptr ? collider->attachedRigidbody() : nullptr; }

bool Physics::Raycast(const Ray& ray, RaycastHit& hitInfo, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
  PhysicsWorld* physics = PhysicsWorld::Current();
  if (physics == nullptr) return false;
  return physics->Raycast(ray, maxDistance, layerMask, HitTriggers(*physics, q), &hitInfo, nullptr);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  RaycastHit unused;
  return Raycast(ray, unused, maxDistance, layerMask, q);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float maxDistance,
                      int layerMask, QueryTriggerInteraction q) {
  // Tested before a Ray is built from it. Very short vectors count as zero too: (1e-30, 0, 0) has
  // a squared length of 1e-60, which underflows to 0 in a float.
  if (Vec::SqrMagnitude(direction) == 0.0f) return false;
  return Raycast(Ray(origin, direction), hitInfo, maxDistance, layerMask, q);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
  RaycastHit unused;
  return Raycast(origin, direction, unused, maxDistance, layerMask, q);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
  std::vector<RaycastHit> hits;
  // The null nearest hit and the non-null list select the world's collecting mode.
  if (PhysicsWorld* physics = PhysicsWorld::Current())
    physics->Raycast(ray, maxDistance, layerMask, HitTriggers(*physics, q), nullptr, &hits);
  return hits;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction q) {
  if (Vec::SqrMagnitude(direction) == 0.0f) return {};
  return RaycastAll(Ray(origin, direction), maxDistance, layerMask, q);
}

Vector3 Physics::gravity() {
  PhysicsWorld* physics = PhysicsWorld::Current();
  return physics != nullptr ? physics->gravity() : Vector3(0.0f, -9.81f, 0.0f);
}

void Physics::gravity(const Vector3& value) {
  // A value set while there is no world is dropped, not kept for the next one.
  if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->gravity(value);
}

bool Physics::queriesHitTriggers() {
  PhysicsWorld* physics = PhysicsWorld::Current();
  return physics == nullptr || physics->queriesHitTriggers;
}

void Physics::queriesHitTriggers(bool value) {
  if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->queriesHitTriggers = value;
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->SyncTransforms();
}

}  // namespace sg
