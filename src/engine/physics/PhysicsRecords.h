#pragma once
// The Bullet state of the physics components, kept by the physics world (physics internals
// only). A component holds a PhysicsHandle naming its record; the record holds everything
// Bullet needs and what the world last gave it, so that a sync changes only what moved.
#include "engine/math/Vector.h"
#include "engine/physics/Collider.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btRigidBody;
class btTypedConstraint;

namespace sg {

class Joint;
class Rigidbody;

constexpr int kColliderObject = 1;  ///< user index of a collider's own object (user pointer: Collider)
constexpr int kBodyObject = 2;      ///< user index of a rigid body (user pointer: Rigidbody)

/// What a collider type builds its shape from, when that is more than its fields (a mesh
/// collider's triangle buffers and tree).
struct ColliderShapeData {
  virtual ~ColliderShapeData() = default;
};

struct ColliderRecord {
  Collider* owner = nullptr;  ///< null: a free slot
  /// Declared before the shapes, which may point into it, so that it goes after them.
  std::unique_ptr<ColliderShapeData> shapeData;
  std::unique_ptr<btCollisionShape> shape;  ///< the current shape (null: none)
  /// What the current shape was made from, in the collider type's own numbers (world half
  /// extents, radius, ...); NaN until a shape is made.
  Vector4 shapeParameters{std::numeric_limits<float>::quiet_NaN()};
  std::uint64_t shapeRevision = 0;           ///< bumped whenever the shape changes
  /// Shapes Bullet may still point at until the next sync has caught up.
  std::vector<std::unique_ptr<btCollisionShape>> retired;
  std::unique_ptr<btCollisionObject> object;  ///< own Bullet object when not part of a body
  std::int32_t body = -1;                     ///< body record whose compound holds the shape
  Collider::Pose placed;                      ///< shape pose last given to Bullet
  std::uint64_t placedRevision = 0;           ///< shape revision last given to Bullet
  bool placedValid = false;
  bool objectIsTrigger = false;  ///< trigger flag the Bullet object was made with
};

struct BodyRecord {
  Rigidbody* owner = nullptr;  ///< null: a free slot
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rb;
  std::vector<std::int32_t> children;         ///< collider records in the compound, in child order
  std::vector<std::uint64_t> childRevisions;  ///< their shape revisions when added
  std::vector<std::int32_t> pendingChildren;  ///< collider records that belong to the body this sync
  // Values kept while the body is out of the world, and what the next step applies.
  Vector3 velocity{0.0f};
  Vector3 angularVelocity{0.0f};
  Vector3 force{0.0f};
  Vector3 impulse{0.0f};
  Vector3 deltaVelocity{0.0f};
  Vector3 torque{0.0f};
  Vector3 torqueImpulse{0.0f};
  Vector3 deltaAngularVelocity{0.0f};
  Vector3 angularAcceleration{0.0f};
  std::optional<Vector3> movePosition;
  std::optional<Quaternion> moveRotation;
  // What the Bullet body was made with.
  bool builtKinematic = false;
  bool massDirty = true;
  float builtMass = -1.0f;
  float builtDrag = -1.0f;
  float builtAngularDrag = -1.0f;
  float builtStep = 0.0f;
  Matrix4x4 writtenMatrix{1.0f};  ///< the object's world matrix after the last write-back
  bool written = false;
  // Velocities before the current step (relative velocity of new contacts).
  Vector3 stepVelocity{0.0f};
  Vector3 stepAngularVelocity{0.0f};
  Vector3 stepCenter{0.0f};
  bool stepActive = false;
};

struct JointRecord {
  Joint* owner = nullptr;  ///< null: a free slot
  std::unique_ptr<btTypedConstraint> constraint;
  /// Settings last applied to the constraint without a rebuild, in the joint type's own
  /// numbers (a hinge's limits); NaN until applied.
  Vector4 appliedSettings{std::numeric_limits<float>::quiet_NaN()};
  Rigidbody* builtBody = nullptr;       ///< bodies the constraint joins (cleared with it)
  Rigidbody* builtConnected = nullptr;
  Vector3 builtAnchor{0.0f};
  Vector3 builtAxis{0.0f};
  bool builtEnableCollision = false;
  bool connectedLost = false;  ///< the connected body was destroyed
};

/// Whether `kept` already holds `value` (what Bullet was last given); when not, it takes
/// value and the answer is false.
inline bool AlreadyHeld(Vector4& kept, const Vector4& value) {
  if (kept == value) return true;
  kept = value;
  return false;
}

/// Records in stable slots: a freed slot is reused by the next record, so indices stay valid
/// for as long as their component is in the world. Each slot counts its records (its
/// generation), so that a handle to a record that is gone can be told from one to the record
/// that reused its slot.
template <typename Record>
class RecordPool {
 public:
  std::int32_t Add() {
    if (!_free.empty()) {
      const std::int32_t index = _free.back();
      _free.pop_back();
      return index;
    }
    _records.emplace_back();
    _generations.push_back(0);
    return static_cast<std::int32_t>(_records.size() - 1);
  }
  void Free(std::int32_t index) {
    // Moved out first, so that its members go in reverse order (Bullet objects before the
    // shapes and data they point at), then the slot starts afresh.
    Record gone = std::move(_records[static_cast<size_t>(index)]);
    _records[static_cast<size_t>(index)] = Record{};
    ++_generations[static_cast<size_t>(index)];
    _free.push_back(index);
  }
  /// The generation of the record in slot index now (or of the next one, for a free slot).
  std::uint32_t Generation(std::int32_t index) const { return _generations[static_cast<size_t>(index)]; }
  /// Whether slot index holds the record of that generation.
  bool Holds(std::int32_t index, std::uint32_t generation) const {
    return index >= 0 && static_cast<size_t>(index) < _records.size() &&
           _generations[static_cast<size_t>(index)] == generation &&
           _records[static_cast<size_t>(index)].owner != nullptr;
  }
  Record& operator[](std::int32_t index) { return _records[static_cast<size_t>(index)]; }
  const Record& operator[](std::int32_t index) const { return _records[static_cast<size_t>(index)]; }

 private:
  std::vector<Record> _records;
  std::vector<std::uint32_t> _generations;  ///< per slot
  std::vector<std::int32_t> _free;
};

}  // namespace sg
