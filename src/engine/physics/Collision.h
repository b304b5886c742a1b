#pragma once
// The record of a solid contact handed to OnCollisionEnter / OnCollisionExit.
#include "engine/math/Vector.h"

#include <vector>

namespace sg {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;

/// One point of a solid contact, seen from the collider that receives the event.
struct ContactPoint {
  Vector3 point{0.0f};                ///< world position, midway between the two surfaces
  Vector3 normal{0.0f, 1.0f, 0.0f};   ///< unit, pointing from the other collider towards this one
  float separation = 0.0f;            ///< distance between the surfaces; negative when they overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

/// A solid contact between two colliders, one of them on a moving rigid body.
struct Collision {
  Collider* collider = nullptr;     ///< the other party (never null)
  Rigidbody* rigidbody = nullptr;   ///< the other party's body, or null for a static collider
  /// Contact points of the pair in the step of the event (empty on exit).
  std::vector<ContactPoint> contacts;
  /// Velocity of the other party minus this one at the first contact point, taken before the step in
  /// which the contact began (on exit: the current velocities). Model units per second.
  Vector3 relativeVelocity{0.0f};
  /// Total impulse the solver applied on the pair in that step, along the contact normals.
  Vector3 impulse{0.0f};

  /// The other party's scene object and transform.
  SceneObject& gameObject() const;
  Transform& transform() const;
};

}  // namespace sg
