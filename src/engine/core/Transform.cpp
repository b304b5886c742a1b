/*
 * Keeps local position, rotation and scale as the source values and derives the world matrix,
 * rotation and scale from them on demand. Changes mark the subtree stale, and a later world read
 * recomputes from the first fresh ancestor down. World setters convert into the parent's space and
 * store local values, so they depend on the parent's pose being readable first. Both walks rely on
 * one rule: below a stale transform, everything is stale. Reparenting keeps child lists, the
 * active cache and scene membership in step.
 */
#include "engine/core/Transform.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/ShortStack.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix.h"
#include "engine/math/Rotation.h"

#include <algorithm>
#include <vector>

namespace sg {
namespace {

// True when candidate is t or lies below it. Walks up from candidate and down t's subtree one
// step each in turn and stops when either ends, so it costs about twice the shorter of the two:
// a deep parent found for a new leaf, or a small subtree moved below a deep chain, stays cheap.
// (Were candidate below t, the walk up would reach t no later than the walk down reached it.)
bool InSubtree(const Transform& candidate, const Transform& t) {
  // One level of the walk down: a node on the current path and the index of the child to enter
  // next.
  struct Visit {
    const Transform* node;
    size_t nextChild;
  };
  const Transform* up = &candidate;
  ShortStack<Visit> down;
  down.push({&t, 0});
  for (;;) {
    if (up == nullptr) return false;
    if (up == &t) return true;
    up = up->parent();
    if (down.empty()) return false;
    Visit& at = down.top();
    if (at.nextChild == at.node->children().size()) {
      down.pop();
      continue;
    }
    // The index advances while the argument is built, before push can move the entries and leave
    // the reference dangling.
    down.push({at.node->children()[at.nextChild++], 0});
  }
}

}  // namespace

// Marks this transform and its fresh descendants stale. A stale child is not entered, as its
// subtree is stale already: in a chain A, B, C with B stale, only A is touched.
void Transform::InvalidateSubtree() {
  _worldStale = true;
  ShortStack<Transform*> fresh;
  for (Transform* c : _children)
    if (!c->_worldStale) fresh.push(c);
  while (!fresh.empty()) {
    Transform* t = fresh.pop();
    t->_worldStale = true;
    for (Transform* c : t->_children)
      if (!c->_worldStale) fresh.push(c);
  }
}

void Transform::UpdateStaleChain() const {
  // The stale chain ends below the first fresh ancestor (or at the root); it is computed from
  // the top down, each transform from its parent's world values.
  ShortStack<const Transform*> chain;
  for (const Transform* t = this; t != nullptr && t->_worldStale; t = t->_parent) chain.push(t);
  // Counts recomputed transforms, not calls: three stale levels add 3, a fresh transform adds 0.
  EngineContext::Current().worldPoseUpdates += chain.size();
  while (!chain.empty()) {
    const Transform& t = *chain.pop();
    const Matrix4x4 own = Mat::TRS(t._localPosition, t._localRotation, t._localScale);
    if (t._parent == nullptr) {
      t._localToWorld = own;
      t._worldRotation = t._localRotation;
      t._lossyScale = t._localScale;
    } else {
      const Transform& p = *t._parent;
      t._localToWorld = p._localToWorld * own;
      t._worldRotation = p._worldRotation * t._localRotation;
      // Scales multiply per axis and ignore rotation: 2 above 3 gives 6 on that axis even when the
      // child is turned, where the matrix would hold a skew.
      t._lossyScale = p._lossyScale * t._localScale;
    }
    t._worldStale = false;
  }
}

// Unlinks from the parent, if any, and marks both caches stale, since world pose and active state
// depend on the parent. The object stays in its scene.
void Transform::Detach() {
  if (_parent != nullptr) {
    auto& siblings = _parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    _parent = nullptr;
  }
  InvalidateWorld();
  gameObject().InvalidateActiveInHierarchy();
}

// Moves this transform to the end of the new parent's children, or makes it a root when newParent
// is null. Without keepWorld the local values stay and the world pose follows the new parent.
void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == _parent) return;
  if (newParent != nullptr && InSubtree(*newParent, *this)) return;  // would make a cycle
  // Read before Detach, while the old parent still defines the world pose.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();

  SceneObject& self = gameObject();
  Detach();
  _parent = newParent;
  if (_parent != nullptr) {
    // The subtree is still stale from Detach, so linking it below a stale parent keeps the stale
    // rule intact.
    _parent->_children.push_back(this);
    self.InvalidateActiveInHierarchy();
    // A child lives in its parent's scene.
    Scene* target = _parent->gameObject().scene();
    if (target != nullptr && target != self.scene()) target->Adopt(self);
  }
  if (keepWorld) {
    position(worldPos);
    rotation(worldRot);
    if (_parent != nullptr) {
      const Vector3 ps = _parent->lossyScale();
      // Dividing by the parent's scale undoes it: a world scale of 6 under a parent of 2 becomes 3
      // locally. A parent axis of 0 cannot be undone, so 0 is stored instead of dividing.
      localScale(Vector3(ps.x != 0 ? worldScale.x / ps.x : 0.0f, ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                         ps.z != 0 ? worldScale.z / ps.z : 0.0f));
    } else {
      localScale(worldScale);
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

// Follows one child name per slash-separated part, taking the first match among siblings without
// backtracking: "a/b" gives null when the first "a" has no "b", even if a second "a" does.
// Inactive children count too. An empty path gives null, and "a/" finds the same child as "a".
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

// A transform counts as a child of itself, since the walk starts at this.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->_parent)
    if (t == &ancestor) return true;
  return false;
}

// Roots report 0 whatever their order in the scene.
int Transform::GetSiblingIndex() const {
  if (_parent == nullptr) return 0;
  const auto& s = _parent->_children;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// Normalizing keeps rounding errors from building up when Rotate multiplies onto the stored value
// again and again.
void Transform::localRotation(const Quaternion& q) {
  _localRotation = glm::normalize(q);
  InvalidateWorld();
}
Vector3 Transform::localEulerAngles() const { return Rot::EulerAngles(_localRotation); }
void Transform::localEulerAngles(const Vector3& degrees) {
  _localRotation = Rot::Euler(degrees);
  InvalidateWorld();
}

// Uses the parent's matrix, so reading a position does not recompute this transform's own stale
// matrix.
Vector3 Transform::position() const {
  return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

// The parent's matrix must be invertible, so none of its scale axes may be 0. Under an unrotated,
// unscaled parent at (1,0,0), setting (3,0,0) stores (2,0,0).
void Transform::position(const Vector3& p) { localPosition(_parent ? _parent->InverseTransformPoint(p) : p); }

Quaternion Transform::rotation() const {
  if (_parent == nullptr) return _localRotation;
  UpdateWorld();
  return _worldRotation;
}

// Solves parent * local = q for local: with the parent turned 90 degrees about y, a wanted 120
// about y stores 30.
void Transform::rotation(const Quaternion& q) {
  _localRotation = glm::normalize(_parent ? glm::inverse(_parent->rotation()) * q : q);
  InvalidateWorld();
}

Vector3 Transform::eulerAngles() const { return Rot::EulerAngles(rotation()); }
void Transform::eulerAngles(const Vector3& degrees) { rotation(Rot::Euler(degrees)); }

Vector3 Transform::lossyScale() const {
  if (_parent == nullptr) return _localScale;
  UpdateWorld();
  return _lossyScale;
}

Matrix4x4 Transform::localToWorldMatrix() const {
  UpdateWorld();
  return _localToWorld;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::TransformPoint(const Vector3& p) const {
  return Mat::MultiplyPoint3x4(localToWorldMatrix(), p);
}
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return Mat::MultiplyPoint3x4(worldToLocalMatrix(), p);
}
// Directions are only rotated, so their length survives any scale; TransformVector goes through
// the matrix, which carries scale as well.
Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }
Vector3 Transform::TransformVector(const Vector3& v) const { return Mat::MultiplyVector(localToWorldMatrix(), v); }
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  return Mat::MultiplyVector(worldToLocalMatrix(), v);
}

Vector3 Transform::forward() const { return rotation() * Vector3(0, 0, 1); }
Vector3 Transform::right() const { return rotation() * Vector3(1, 0, 0); }
Vector3 Transform::up() const { return rotation() * Vector3(0, 1, 0); }

// A Self delta is turned but not scaled: (0,0,2) moves two world units along forward, even under a
// scaled parent.
void Transform::Translate(const Vector3& delta, Space relativeTo) {
  position(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
  const Quaternion q = Rot::Euler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes; multiplying on the left of the
  // world rotation turns about the world's.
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

// Swings the offset from point and turns the object by the same angle, so it keeps its facing
// relative to the point. At (2,0,0), 180 degrees about y around (1,0,0) ends at the origin.
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  const Quaternion q = Rot::AngleAxis(degrees, axis);
  position(point + q * (position() - point));
  rotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
  const Vector3 d = worldTarget - position();
  // A target closer than 1e-6 units gives no usable direction, so the rotation stays as it is.
  if (Vec::SqrMagnitude(d) < 1e-12f) return;
  rotation(Rot::LookRotation(d, worldUp));
}

}  // namespace sg
