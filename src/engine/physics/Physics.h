#pragma once
// Queries and settings of the current world's physics. A query sees the scene as it stands:
// transforms moved and meshes assigned since the last step are taken in first.
#include "engine/math/Geometry.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"

#include <vector>

namespace sg {

class Collider;
class Rigidbody;
class Transform;

/// What a ray met.
struct RaycastHit {
  Vector3 point{0.0f};                ///< world position of the hit
  Vector3 normal{0.0f, 1.0f, 0.0f};   ///< unit surface normal, facing the ray's origin
  float distance = 0.0f;              ///< from the ray's origin to point
  Collider* collider = nullptr;
  int triangleIndex = -1;             ///< triangle of a mesh collider's mesh, else -1

  Transform* transform() const;
  Rigidbody* rigidbody() const;
};

/// Whether a query meets trigger colliders.
enum class QueryTriggerInteraction {
  UseGlobal,  ///< as Physics::queriesHitTriggers says
  Ignore,
  Collide
};

class Physics {
 public:
  /// Every layer but "Ignore Raycast" (layer 2): the mask a query uses when given none.
  static constexpr int DefaultRaycastLayers = ~(1 << 2);
  static constexpr int AllLayers = -1;

  /// Nearest hit along the ray within maxDistance on the layers of layerMask. An infinite
  /// maxDistance (the default) sets no limit. A ray starting inside a solid shape does not hit
  /// that shape from within.
  static bool Raycast(const Ray& ray, RaycastHit& hitInfo, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo,
                      float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  /// Every collider the ray meets (its nearest point on each), nearest first.
  static std::vector<RaycastHit> RaycastAll(
      const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
      QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(
      const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
      int layerMask = DefaultRaycastLayers,
      QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);

  /// Gravity of the current world, model units per second squared; (0, -9.81, 0) at start.
  static Vector3 gravity();
  static void gravity(const Vector3& value);
  /// Whether queries meet triggers when they do not say (true at start).
  static bool queriesHitTriggers();
  static void queriesHitTriggers(bool value);
  /// Takes transform and mesh changes into the physics world now (queries and steps do it).
  static void SyncTransforms();
};

}  // namespace sg
