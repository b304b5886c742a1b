/*
 * Ties a collider to its record in the physics world and turns the object's transform into the
 * pose its shape follows. Awake registers the collider and the destructor removes it; in between,
 * the shape, its parameters and its Bullet object live in that record and are reached through the
 * handle. With an invalid handle the accessors return null and the shape setters do nothing.
 * Derived types supply the shape, its centre and its bounds.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Fields.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletCollisionCommon.h>

#include <cmath>

namespace sg {

Collider::Collider() = default;

Collider::~Collider() { LeavePhysics(); }

void Collider::LeavePhysics() {
  if (_handle.valid()) _handle.world->Remove(*this);
}

void Collider::Awake() {
  if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->Add(*this);
}

Collider::Pose Collider::ObjectPose() const {
  const Transform& t = transform();
  const Matrix4x4 m = t.localToWorldMatrix();
  Pose pose;
  pose.position = Vector3(m[3]);
  pose.rotation = t.rotation();
  // The world matrix seen in the object's own axes: a diagonal scale unless a parent shears it.
  const glm::mat3 local = glm::mat3_cast(glm::conjugate(pose.rotation)) * glm::mat3(m);
  // The conjugate undoes the rotation only because it is a unit quaternion. Off-diagonal shear is
  // dropped, and a mirrored axis can come out negative.
  pose.scale = Vector3(local[0][0], local[1][1], local[2][2]);
  return pose;
}

Collider::Pose Collider::ShapePose() const { return ShapePoseFrom(ObjectPose()); }

Collider::Pose Collider::ShapePoseFrom(Pose pose) const {
  // Scale first, then turn: centre (1, 0, 0), scale 2 and 90 degrees about y give an offset of (0,
  // 0, -2). This must precede the reset below, so an upright shape's centre still swings with the
  // object.
  pose.position += pose.rotation * (pose.scale * shapeCenter());
  if (!followsRotation()) pose.rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
  return pose;
}

Bounds Collider::bounds() const { return ComputeBounds(ShapePose()); }

Vector3 Collider::ClosestPointOnBounds(const Vector3& position) const { return bounds().ClosestPoint(position); }

Rigidbody* Collider::attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody>(); }

void Collider::ReplaceShape(std::unique_ptr<btCollisionShape> shape) {
  // Only the physics world asks for a shape, so a collider that has one has a record.
  if (!_handle.valid()) return;
  ColliderRecord& record = _handle.world->Record(*this);
  if (record.shape) record.retired.push_back(std::move(record.shape));
  record.shape = std::move(shape);
  if (record.shape) record.shape->setUserPointer(this);
  // Counts up for a null shape too, so losing the shape also registers as a change.
  ++record.shapeRevision;
}

void Collider::RetireShape(std::unique_ptr<btCollisionShape> shape) {
  if (shape && _handle.valid()) _handle.world->Record(*this).retired.push_back(std::move(shape));
}

bool Collider::ShapeMadeFrom(const Vector4& parameters) {
  // A false result has already stored the new parameters, so the caller must go on to replace the
  // shape; asking again would return true.
  return _handle.valid() && AlreadyHeld(_handle.world->Record(*this).shapeParameters, parameters);
}

void Collider::MarkShapeChanged() {
  if (_handle.valid()) ++_handle.world->Record(*this).shapeRevision;
}

btCollisionShape* Collider::shape() const { return _handle.valid() ? _handle.world->Record(*this).shape.get() : nullptr; }

ColliderRecord* Collider::record() const { return _handle.valid() ? &_handle.world->Record(*this) : nullptr; }

btCollisionObject* Collider::bulletObject() const {
  return _handle.valid() ? _handle.world->Record(*this).object.get() : nullptr;
}

Bounds Collider::RotatedBox(const Vector3& center, const Quaternion& rotation, const Vector3& half) {
  // The extent of a turned box along each world axis is the sum of its turned half axes.
  const glm::mat3 r = glm::mat3_cast(rotation);
  Vector3 extent(0.0f);
  // Half extents (2, 1, 1) turned 45 degrees about y give about (2.12, 1, 2.12).
  for (int axis = 0; axis < 3; ++axis) extent += glm::abs(r[axis]) * std::abs(half[axis]);
  Bounds b;
  b.center = center;
  b.extents = extent;
  return b;
}

void Collider::VisitFields(FieldVisitor& v) {
  v.Field("isTrigger", isTrigger);
}

}  // namespace sg
