#include "engine/core/Transform.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix.h"
#include "engine/math/Rotation.h"

#include <algorithm>
#include <vector>

namespace sg {
namespace {

// Folds the chain from the root down to t: own(root), then combine(value, own(child)) level by
// level, the same products in the same order as "parent's value, then this one's", without a
// recursion as deep as the hierarchy.
template <class Own, class Combine>
auto FoldFromRoot(const Transform* t, const Own& own, const Combine& combine) {
  constexpr int kInline = 32;  // deeper hierarchies are rare: they pay for one list
  const Transform* inlineChain[kInline];
  std::vector<const Transform*> deepChain;
  int n = 0;
  for (const Transform* c = t; c != nullptr; c = c->parent(), ++n) {
    if (n < kInline) {
      inlineChain[n] = c;
      continue;
    }
    if (deepChain.empty()) deepChain.assign(inlineChain, inlineChain + kInline);
    deepChain.push_back(c);
  }
  const Transform* const* chain = n <= kInline ? inlineChain : deepChain.data();
  auto value = own(*chain[n - 1]);
  for (int i = n - 2; i >= 0; --i) value = combine(value, own(*chain[i]));
  return value;
}

}  // namespace

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == _parent) return;
  if (newParent != nullptr && newParent->IsChildOf(*this)) return;  // would make a cycle
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();

  SceneObject& self = gameObject();
  if (_parent != nullptr) {
    auto& siblings = _parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  _parent = newParent;
  if (_parent != nullptr) {
    _parent->_children.push_back(this);
    // A child lives in its parent's scene.
    Scene* target = _parent->gameObject().scene();
    if (target != nullptr && target != self.scene()) target->Adopt(self);
  }
  if (keepWorld) {
    position(worldPos);
    rotation(worldRot);
    if (_parent != nullptr) {
      const Vector3 ps = _parent->lossyScale();
      _localScale = Vector3(ps.x != 0 ? worldScale.x / ps.x : 0.0f, ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                            ps.z != 0 ? worldScale.z / ps.z : 0.0f);
    } else {
      _localScale = worldScale;
    }
  }
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->_parent != nullptr) t = t->_parent;
  return *t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return _children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : at->_children)
      if (c->gameObject().name == part) {
        next = c;
        break;
      }
    if (next == nullptr) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at == this ? nullptr : const_cast<Transform*>(at);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->_parent)
    if (t == &ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (_parent == nullptr) return 0;
  const auto& s = _parent->_children;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::localRotation(const Quaternion& q) { _localRotation = glm::normalize(q); }
Vector3 Transform::localEulerAngles() const { return Rot::EulerAngles(_localRotation); }
void Transform::localEulerAngles(const Vector3& degrees) { _localRotation = Rot::Euler(degrees); }

Vector3 Transform::position() const {
  return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

void Transform::position(const Vector3& p) { _localPosition = _parent ? _parent->InverseTransformPoint(p) : p; }

Quaternion Transform::rotation() const {
  if (_parent == nullptr) return _localRotation;
  return FoldFromRoot(
      this, [](const Transform& t) { return t._localRotation; },
      [](const Quaternion& up, const Quaternion& local) { return up * local; });
}

void Transform::rotation(const Quaternion& q) {
  _localRotation = glm::normalize(_parent ? glm::inverse(_parent->rotation()) * q : q);
}

Vector3 Transform::eulerAngles() const { return Rot::EulerAngles(rotation()); }
void Transform::eulerAngles(const Vector3& degrees) { rotation(Rot::Euler(degrees)); }

Vector3 Transform::lossyScale() const {
  if (_parent == nullptr) return _localScale;
  return FoldFromRoot(
      this, [](const Transform& t) { return t._localScale; },
      [](const Vector3& up, const Vector3& local) { return up * local; });
}

Matrix4x4 Transform::localToWorldMatrix() const {
  if (_parent == nullptr) return Mat::TRS(_localPosition, _localRotation, _localScale);
  return FoldFromRoot(
      this, [](const Transform& t) { return Mat::TRS(t._localPosition, t._localRotation, t._localScale); },
      [](const Matrix4x4& up, const Matrix4x4& local) { return up * local; });
}

Matrix4x4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::TransformPoint(const Vector3& p) const {
  return Mat::MultiplyPoint3x4(localToWorldMatrix(), p);
}
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return Mat::MultiplyPoint3x4(worldToLocalMatrix(), p);
}
Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }
Vector3 Transform::TransformVector(const Vector3& v) const { return Mat::MultiplyVector(localToWorldMatrix(), v); }
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  return Mat::MultiplyVector(worldToLocalMatrix(), v);
}

Vector3 Transform::forward() const { return rotation() * Vector3(0, 0, 1); }
Vector3 Transform::right() const { return rotation() * Vector3(1, 0, 0); }
Vector3 Transform::up() const { return rotation() * Vector3(0, 1, 0); }

void Transform::Translate(const Vector3& delta, Space relativeTo) {
  position(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
  const Quaternion q = Rot::Euler(eulerDegrees);
  if (relativeTo == Space::Self)
    localRotation(_localRotation * q);
  else
    rotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space relativeTo) {
  if (relativeTo == Space::Self)
    localRotation(_localRotation * Rot::AngleAxis(degrees, axis));
  else
    rotation(Rot::AngleAxis(degrees, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  const Quaternion q = Rot::AngleAxis(degrees, axis);
  position(point + q * (position() - point));
  rotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
  const Vector3 d = worldTarget - position();
  if (Vec::SqrMagnitude(d) < 1e-12f) return;
  rotation(Rot::LookRotation(d, worldUp));
}

}  // namespace sg
