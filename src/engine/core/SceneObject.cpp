#include "engine/core/SceneObject.h"

#include "engine/core/Assert.h"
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
  for (const Transform* t = _transform; t != nullptr; t = t->parent())
    if (!t->gameObject()._activeSelf) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  if (World* w = World::current()) w->OnActivationChanged(*this);
}

Component& SceneObject::AttachComponent(std::unique_ptr<Component> component) {
  Component& c = *component;
  c._owner = this;
  _components.push_back(std::move(component));
  if (World* w = World::current()) w->OnComponentAttached(c);
  return c;
}

void SceneObject::CollectChildren(std::vector<const SceneObject*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  if (_destroyRequested) return;
  out.push_back(this);
  for (const Transform* child : _transform->children()) child->gameObject().CollectChildren(out, includeInactive);
}

}  // namespace sg
