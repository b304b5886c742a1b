#pragma once
// A walker moved only by Move(): an upright capsule that collides with solid colliders (mesh
// colliders included) and slides along them. It is a collider itself, so triggers see it and
// rays hit it, but it is never part of a rigid body and is not moved by the simulation.
// Its radius is scaled by the larger of the object's x and z scales, its height by the y scale;
// it ignores the object's rotation.
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"

namespace sg {

/// Where the last Move touched something.
enum class CollisionFlags : int {
  None = 0,
  Sides = 1,
  Above = 2,
  Below = 4,
};
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) & static_cast<int>(b));
}

class CharacterController : public Collider {
 public:
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "CharacterController"; }
  float radius = 0.5f;       ///< local radius
  float height = 2.0f;       ///< local full height, ends included
  Vector3 center{0.0f};      ///< local position of the capsule's centre
  float slopeLimit = 45.0f;  ///< degrees: a surface tilted less than this counts as ground

  /// Moves by motion (world units), stopping at solid colliders and sliding along them. A
  /// disabled controller does not move.
  CollisionFlags Move(const Vector3& motion);
  /// Whether the last Move touched ground (a surface within slopeLimit of level, below).
  bool isGrounded() const { return (_flags & CollisionFlags::Below) != CollisionFlags::None; }
  CollisionFlags collisionFlags() const { return _flags; }
  /// Displacement of the last Move over the frame time.
  Vector3 velocity() const { return _velocity; }

  Rigidbody* attachedRigidbody() const override { return nullptr; }

 protected:
  bool UpdateShape(const Vector3& scale) override;
  Bounds ComputeBounds(const Pose& pose) const override;
  Vector3 shapeCenter() const override { return center; }
  bool followsRotation() const override { return false; }
  bool canJoinBody() const override { return false; }

 private:
  Vector3 Depenetrate(Vector3 position);
  CollisionFlags _flags = CollisionFlags::None;
  Vector3 _velocity{0.0f};
};

}  // namespace sg
