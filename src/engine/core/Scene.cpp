#include "engine/core/Scene.h"

#include "engine/core/SceneObject.h"

#include <algorithm>
#include <unordered_map>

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
  // From the back: objects made last (the deepest of a tree built top down) usually go first.
  auto it = std::find_if(_objects.rbegin(), _objects.rend(), [&](const auto& p) { return p.get() == &object; });
  if (it == _objects.rend()) return nullptr;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  _objects.erase(std::next(it).base());
  return owned;
}

void Scene::Append(std::unique_ptr<SceneObject> object) {
  object->_sceneOrder = _nextOrder++;
  object->_scene = this;
  _objects.push_back(std::move(object));
}

void Scene::Adopt(SceneObject& top) {
  // The subtree in pre-order, from a list of objects still to visit rather than a recursion as
  // deep as the hierarchy.
  std::vector<SceneObject*> subtree;
  for (std::vector<SceneObject*> pending{&top}; !pending.empty();) {
    SceneObject* object = pending.back();
    pending.pop_back();
    subtree.push_back(object);
    const auto& children = object->transform().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&(*it)->gameObject());
  }
  // Each other scene gives up its objects of the subtree in one pass (one at a time would shift
  // its list once per object); they join this scene's list in pre-order.
  std::unordered_map<const SceneObject*, size_t> rank;
  std::vector<Scene*> sources;
  for (size_t i = 0; i < subtree.size(); ++i) {
    Scene* from = subtree[i]->scene();
    if (from == nullptr || from == this) continue;
    rank.emplace(subtree[i], i);
    if (std::find(sources.begin(), sources.end(), from) == sources.end()) sources.push_back(from);
  }
  std::vector<std::unique_ptr<SceneObject>> moved(subtree.size());
  for (Scene* from : sources) {
    std::vector<std::unique_ptr<SceneObject>>& list = from->_objects;
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const auto found = rank.find(list[i].get());
      if (found != rank.end()) {
        moved[found->second] = std::move(list[i]);
        continue;
      }
      if (kept != i) list[kept] = std::move(list[i]);
      ++kept;
    }
    list.resize(kept);
  }
  for (std::unique_ptr<SceneObject>& o : moved)
    if (o) Append(std::move(o));
  for (SceneObject* object : subtree) object->_scene = this;
}

}  // namespace sg
