#pragma once
// A loaded scene: a name, its build index and the objects it owns.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sg {

class SceneObject;

class Scene {
 public:
  Scene(std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return _name; }
  /// Index in the build list; -1 for scenes outside it (the objects kept across loads).
  int buildIndex() const { return _buildIndex; }
  /// Objects without a parent, in creation order.
  std::vector<SceneObject*> GetRootGameObjects() const;
  /// Every object of the scene, in creation order.
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return _objects; }
  /// First object (depth first, any depth) with the name, or null.
  SceneObject* Find(const std::string& name) const;

 private:
  friend class World;
  friend class Transform;
  /// Puts a new object at the end of the list.
  void Append(std::unique_ptr<SceneObject> object);
  /// Moves an object and its children into this scene.
  void Adopt(SceneObject& top);
  std::unique_ptr<SceneObject> Release(SceneObject& object);

  std::string _name;
  int _buildIndex;
  std::vector<std::unique_ptr<SceneObject>> _objects;
  /// The next object's number: each object joins the list with a larger one than those before
  /// it and leaves without renumbering the rest, so the numbers grow along the list.
  std::uint64_t _nextOrder = 0;
};

}  // namespace sg
