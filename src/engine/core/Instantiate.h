#pragma once
// Cloning of object trees (object templates or live objects) on the current world. The copy
// is deep: every object below the original and every component with its declared fields
// (see Fields.h). References that point into the original tree point into the copy;
// references to anything outside it are kept. The copies get Awake (and Start before their
// first frame) like any new component, once the whole copy exists. Names are kept as they are.
#include <concepts>

#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector.h"

namespace sg {

/// Copies original's tree with the copy's root at the world position and rotation, below
/// parent when given (else a root of the active scene, or of the scene being built). Returns
/// the copy's root, or null with an error line when a component's type is not registered.
SceneObject* Instantiate(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                         Transform* parent = nullptr);
/// Same for a template; null (no error) for an empty handle.
SceneObject* Instantiate(const ObjectTemplate& original, const Vector3& position, const Quaternion& rotation,
                         Transform* parent = nullptr);
/// A copy of a template made at run time, such as an effect: as Instantiate, with the copy
/// marked generated, so that saved scenes leave it out.
SceneObject* Spawn(const ObjectTemplate& original, const Vector3& position, const Quaternion& rotation);
/// Copies original's tree with the root's local pose kept, below parent when given.
SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);
SceneObject* Instantiate(const ObjectTemplate& original, Transform* parent = nullptr);

/// Copies the tree of component's object and returns the copy of component (null as above).
Component* Instantiate(const Component& component, const Vector3& position, const Quaternion& rotation,
                       Transform* parent = nullptr);
template <std::derived_from<Component> T>
T* Instantiate(const T& component, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr) {
  return static_cast<T*>(Instantiate(static_cast<const Component&>(component), position, rotation, parent));
}
/// Copies the tree of component's object with the root's local pose kept, below parent when
/// given, and returns the copy of component (null as above).
Component* Instantiate(const Component& component, Transform* parent = nullptr);
template <std::derived_from<Component> T>
T* Instantiate(const T& component, Transform* parent = nullptr) {
  return static_cast<T*>(Instantiate(static_cast<const Component&>(component), parent));
}

}  // namespace sg
