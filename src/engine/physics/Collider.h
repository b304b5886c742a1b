#pragma once
// Base of every collision shape on a scene object. A collider takes part in physics while it
// is enabled and its object is active; its pose follows the object's transform, read again
// before every physics step and every query.
//
// Scale: a shape takes the object's world scale measured along the object's own axes. Under
// a rotated child of a non-uniformly scaled parent the world matrix shears; no shape can
// shear, so the shear part is dropped and the shape keeps only that per-axis scale (its
// bounds and every query agree with the shape, not with the sheared matrix).
#include "engine/core/Component.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicsHandle.h"

#include <memory>

class btCollisionShape;
class btCollisionObject;

namespace sg {

class PhysicsWorld;
class Rigidbody;
struct ColliderRecord;

class Collider : public Component {
 public:
  /// Its record in the physics world (invalid while it is in none).
  const PhysicsHandle& handle() const { return _handle; }
  void VisitFields(FieldVisitor& v) override;
  Collider();
  ~Collider() override;

  /// A trigger reports overlaps (OnTriggerEnter/Exit) and pushes nothing. Overlaps count with
  /// any other collider; neither side needs a rigid body.
  bool isTrigger = false;

  /// World-space axis-aligned box around the shape, from the current transform.
  Bounds bounds() const;
  /// The point of bounds() closest to position: position itself when it lies inside.
  Vector3 ClosestPointOnBounds(const Vector3& position) const;
  /// The rigid body this collider moves with: the nearest Rigidbody on its object or a parent.
  virtual Rigidbody* attachedRigidbody() const;

  void Awake() override;

  /// World pose of a frame with scale kept apart: what a shape can follow.
  struct Pose {
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 scale{1.0f};  ///< signed scale along the frame's own axes
    bool operator==(const Pose&) const = default;
  };
  /// The object's pose (origin, rotation, scale along its own axes).
  Pose ObjectPose() const;
  /// The shape's pose: the object pose moved to the shape's centre (and upright for shapes that
  /// ignore rotation).
  Pose ShapePose() const;

 protected:
  friend class PhysicsWorld;
  /// Brings the Bullet shape up to date for this world scale. Returns true when the shape
  /// changed (replaced, resized or refitted). Leaves the shape null when there is nothing to
  /// collide with (no mesh, zero size).
  virtual bool UpdateShape(const Vector3& scale) = 0;
  /// Bounds of the shape placed at pose (pose.position is the shape's centre).
  virtual Bounds ComputeBounds(const Pose& pose) const = 0;
  /// Offset of the shape's centre from the object's origin, in the object's own (unscaled) axes
  /// before scaling.
  virtual Vector3 shapeCenter() const { return Vector3(0.0f); }
  /// Whether the shape turns with the object.
  virtual bool followsRotation() const { return true; }
  /// Whether the collider can be part of a rigid body's simulated shape (primitives only).
  virtual bool canJoinBody() const { return true; }
  /// Box of half extents `half` around `center`, turned by rotation, as an axis-aligned box.
  static Bounds RotatedBox(const Vector3& center, const Quaternion& rotation, const Vector3& half);

  /// Installs a new shape (null: none) and marks the shape changed. The old one is kept alive
  /// until the physics world has let go of it.
  void ReplaceShape(std::unique_ptr<btCollisionShape> shape);
  /// Keeps a shape that Bullet may still point at until the physics world has caught up.
  void RetireShape(std::unique_ptr<btCollisionShape> shape);
  /// Whether the current shape was made from these parameters (the collider type's own
  /// numbers, such as world half extents); when not, keeps them for the shape about to be made.
  bool ShapeMadeFrom(const Vector4& parameters);
  /// Marks the current shape changed in place (a refitted mesh).
  void MarkShapeChanged();
  /// The current shape (null: none).
  btCollisionShape* shape() const;
  /// The collider's Bullet state in its physics world (null: not in one), for shape types that
  /// keep more there than a shape (see PhysicsRecords.h).
  ColliderRecord* record() const;
  /// Takes the collider out of the physics world.
  void LeavePhysics();
  /// The collider's own Bullet object while it is in the world on its own (not part of a body).
  btCollisionObject* bulletObject() const;
  /// The shape pose for a given object pose.
  Pose ShapePoseFrom(Pose objectPose) const;

 private:
  PhysicsHandle _handle;  ///< its record in the physics world (shape, Bullet object, placement)
};

}  // namespace sg
