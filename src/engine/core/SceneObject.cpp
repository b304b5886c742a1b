/*
 * Builds scene objects around a Transform that is created first and owned as component 0, and
 * keeps activeInHierarchy as a cache filled on demand. A change of the active flag marks the
 * subtree stale, and the next read recomputes the stale part of the parent chain. Activation
 * changes and new components are passed on to the current world when there is one.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Assert.h"
#include "engine/core/ShortStack.h"
#include "engine/core/World.h"

namespace sg {

SceneObject::SceneObject() {
  auto t = std::make_unique<Transform>();
  t->_owner = this;
  _transform = t.get();
  _components.push_back(std::move(t));
}

SceneObject::~SceneObject() = default;

SceneObject& SceneObject::Create(const std::string& name) {
  World* w = World::current();
  SG_ASSERT(w != nullptr, "SceneObject::Create needs a current world");
  return w->CreateObject(name);
}

bool SceneObject::activeInHierarchy() const {
  if (!_activeStale) return _activeInHierarchy;
  // The stale chain ends below the first fresh ancestor (or at the root); computed top down.
  ShortStack<const SceneObject*> chain;
  for (const Transform* t = _transform; t != nullptr && t->gameObject()._activeStale; t = t->parent())
    chain.push(&t->gameObject());
  while (!chain.empty()) {
    const SceneObject& o = *chain.pop();
    const Transform* parent = o._transform->parent();
    // The parent's cache can be read directly: it was fresh already or was refreshed by the
    // previous pop. An inactive root above two active objects yields false for all three.
    o._activeInHierarchy = o._activeSelf && (parent == nullptr || parent->gameObject()._activeInHierarchy);
    o._activeStale = false;
  }
  return _activeInHierarchy;
}

void SceneObject::InvalidateActiveInHierarchy() {
  // Stopping here is enough because everything below a stale object is stale already.
  if (_activeStale) return;
  ShortStack<SceneObject*> fresh;
  fresh.push(this);
  while (!fresh.empty()) {
    SceneObject* o = fresh.pop();
    o->_activeStale = true;
    for (Transform* child : o->_transform->children())
      if (!child->gameObject()._activeStale) fresh.push(&child->gameObject());
  }
}

void SceneObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  InvalidateActiveInHierarchy();
  if (World* w = World::current()) w->OnActivationChanged(*this);
}

Component& SceneObject::AttachComponent(std::unique_ptr<Component> component) {
  Component& c = *component;
  // Owner and list entry are set before the world is told, so its handler finds the component
  // attached.
  c._owner = this;
  _components.push_back(std::move(component));
  if (World* w = World::current()) w->OnComponentAttached(c);
  return c;
}

void SceneObject::CollectChildren(std::vector<const SceneObject*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  // A destroy request cuts off the whole branch, even with includeInactive.
  if (_destroyRequested) return;
  out.push_back(this);
  for (const Transform* child : _transform->children()) child->gameObject().CollectChildren(out, includeInactive);
}

}  // namespace sg
