#pragma once
// Position, rotation and scale of a scene object in a parent/child hierarchy. The world pose
// is kept as a cache computed from the parent's on the first read after a change (one matrix
// product per stale transform); a change of local pose or parent marks the whole subtree stale.
// Since reads fill the cache, a hierarchy is read from one thread at a time (the game's).
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

#include <string_view>
#include <vector>

namespace sg {

enum class Space { World, Self };

class Transform final : public Component {
 public:
  Transform* parent() const { return _parent; }
  /// Same as SetParent(p, true).
  void parent(Transform* p) { SetParent(p, true); }
  /// Re-parents (null: a root of the object's scene); keepWorld keeps the world pose.
  void SetParent(Transform* newParent, bool keepWorld = true);
  Transform& root();
  int childCount() const { return static_cast<int>(_children.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return _children; }
  /// Direct child with this name, or a path "a/b/c" of names; null when absent.
  Transform* Find(std::string_view path) const;
  /// True when this is ancestor or this itself.
  bool IsChildOf(const Transform& ancestor) const;
  int GetSiblingIndex() const;

  const Vector3& localPosition() const { return _localPosition; }
  void localPosition(const Vector3& p) {
    _localPosition = p;
    InvalidateWorld();
  }
  const Quaternion& localRotation() const { return _localRotation; }
  void localRotation(const Quaternion& q);
  const Vector3& localScale() const { return _localScale; }
  void localScale(const Vector3& s) {
    _localScale = s;
    InvalidateWorld();
  }
  /// Degrees in [0, 360), rotation applied z, then x, then y.
  Vector3 localEulerAngles() const;
  void localEulerAngles(const Vector3& degrees);

  Vector3 position() const;
  void position(const Vector3& p);
  Quaternion rotation() const;
  void rotation(const Quaternion& q);
  Vector3 eulerAngles() const;
  void eulerAngles(const Vector3& degrees);
  /// Approximate world scale (exact without rotated, non-uniformly scaled parents).
  Vector3 lossyScale() const;

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const;  ///< rotation only
  Vector3 InverseTransformDirection(const Vector3& d) const;
  Vector3 TransformVector(const Vector3& v) const;  ///< rotation and scale
  Vector3 InverseTransformVector(const Vector3& v) const;

  Vector3 forward() const;
  Vector3 right() const;
  Vector3 up() const;
  void Translate(const Vector3& delta, Space relativeTo = Space::Self);
  void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float degrees, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
  void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3(0.0f, 1.0f, 0.0f));

  std::string TypeName() const override { return "Transform"; }

 private:
  friend class SceneObject;
  friend class World;
  /// Marks the cached world pose of this transform and of its whole subtree stale.
  void InvalidateWorld() {
    if (!_worldStale) InvalidateSubtree();
  }
  void InvalidateSubtree();
  /// Brings the cached world pose up to date, with those of the stale ancestors above it.
  void UpdateWorld() const {
    if (_worldStale) UpdateStaleChain();
  }
  void UpdateStaleChain() const;
  /// Leaves the parent (the pose stays local: the world pose becomes stale).
  void Detach();

  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
  Vector3 _localPosition{0.0f};
  Quaternion _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 _localScale{1.0f};
  // The world pose: the parent's world values combined with the local ones, in the order of a
  // fold from the root down. Stale transforms only have stale descendants, so invalidating stops
  // at the first stale one and updating walks up only to the first fresh one.
  mutable Matrix4x4 _localToWorld{1.0f};
  mutable Quaternion _worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
  mutable Vector3 _lossyScale{1.0f};
  mutable bool _worldStale = true;
};

}  // namespace sg
