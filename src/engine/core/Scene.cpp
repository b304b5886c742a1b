#include "engine/core/Scene.h"

#include "engine/core/SceneObject.h"

#include <algorithm>

namespace sg {

Scene::Scene(std::string name, int buildIndex) : _name(std::move(name)), _buildIndex(buildIndex) {}
Scene::~Scene() = default;

std::vector<SceneObject*> Scene::GetRootGameObjects() const {
  std::vector<SceneObject*> out;
  for (const auto& o : _objects)
    if (o->transform().parent() == nullptr) out.push_back(o.get());
  return out;
}

SceneObject* Scene::Find(const std::string& name) const {
  for (const auto& o : _objects)
    if (o->name == name && o->IsAlive()) return o.get();
  return nullptr;
}

std::unique_ptr<SceneObject> Scene::Release(SceneObject& object) {
  auto it = std::find_if(_objects.begin(), _objects.end(), [&](const auto& p) { return p.get() == &object; });
  if (it == _objects.end()) return nullptr;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  _objects.erase(it);
  return owned;
}

void Scene::Adopt(SceneObject& object) {
  Scene* from = object.scene();
  if (from != nullptr && from != this) {
    if (auto owned = from->Release(object)) _objects.push_back(std::move(owned));
  }
  object._scene = this;
  for (Transform* child : object.transform().children()) Adopt(child->gameObject());
}

}  // namespace sg
