#pragma once
// Position, rotation and scale of a scene object in a parent/child hierarchy. World values
// are computed from the parent chain on demand.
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
  void localPosition(const Vector3& p) { _localPosition = p; }
  const Quaternion& localRotation() const { return _localRotation; }
  void localRotation(const Quaternion& q);
  const Vector3& localScale() const { return _localScale; }
  void localScale(const Vector3& s) { _localScale = s; }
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
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
  Vector3 _localPosition{0.0f};
  Quaternion _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 _localScale{1.0f};
};

}  // namespace sg
