#pragma once
// A scene object: a name, a layer, an active flag, one Transform and its components.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace sg {

class Scene;
class Transform;

class SceneObject : public Object {
 public:
  ~SceneObject() override;

  int layer = 0;    ///< 0..31
  std::string tag;  ///< free text
  /// Made at run time by a component that makes it again (a seed's cell objects and bones,
  /// spawned effects, generated spheres): saved scenes leave it out, with everything below
  /// it, and references to it are saved as none.
  bool generated = false;

  /// Makes a new active object at the origin in the active scene of the current world.
  static SceneObject& Create(const std::string& name = "GameObject");

  Transform& transform() const { return *_transform; }
  Scene* scene() const { return _scene; }
  bool activeSelf() const { return _activeSelf; }
  /// Active itself and every parent active.
  bool activeInHierarchy() const;
  void SetActive(bool active);

  /// Adds a component; it gets Awake at once when the object is active (or when it first
  /// becomes active), unless the world is building a scene, which wakes all at the end.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    AttachComponent(std::move(c));
    return ref;
  }
  Component& AttachComponent(std::unique_ptr<Component> component);

  /// First component of type T on this object, or null.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyRequested) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyRequested) out.push_back(t);
    return out;
  }
  /// This object first, then its children depth first; inactive objects are skipped unless
  /// includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  /// This object first, then its parents.
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

 private:
  friend class Scene;
  friend class World;
  friend class Transform;
  friend class ComponentLists;
  SceneObject();
  void CollectChildren(std::vector<const SceneObject*>& out, bool includeInactive) const;
  /// Marks the cached activeInHierarchy of this object and of its subtree stale (after a change
  /// of its own flag or of its parent).
  void InvalidateActiveInHierarchy();

  std::vector<std::unique_ptr<Component>> _components;  ///< [0] is the Transform
  Transform* _transform = nullptr;
  Scene* _scene = nullptr;
  /// Grows along the scene's list of objects: later in the list, larger (see Scene::Append).
  std::uint64_t _sceneOrder = 0;
  bool _activeSelf = true;
  // activeInHierarchy, computed from the parent's on the first read after a change; a stale
  // object only has stale descendants, as with the transform's world pose.
  mutable bool _activeInHierarchy = true;
  mutable bool _activeStale = true;
};

}  // namespace sg

#include "engine/core/Transform.h"

namespace sg {

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<const SceneObject*> order;
  CollectChildren(order, includeInactive);
  for (const SceneObject* o : order)
    if (T* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<const SceneObject*> order;
  CollectChildren(order, includeInactive);
  std::vector<T*> out;
  for (const SceneObject* o : order)
    for (T* t : o->GetComponents<T>()) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const Transform* t = &transform(); t != nullptr; t = t->parent())
    if (T* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace sg
