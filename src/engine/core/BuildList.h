#pragma once
// The scenes the game can load, by name and build index. A scene is built by a function
// (C++ or a scene file loader); nothing outside this list can be loaded.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace sg {

class Scene;
class World;

/// Fills an empty scene; an error on failure (the scene is then dropped).
using SceneBuilder = std::function<Result<void>(World& world, Scene& scene)>;

class BuildList {
 public:
  /// Adds a scene at the next build index and returns that index.
  int Add(std::string name, SceneBuilder builder);
  /// Build index of a scene name, or -1.
  int IndexOf(std::string_view name) const;
  int count() const { return static_cast<int>(_scenes.size()); }
  const std::string& NameAt(int index) const { return _scenes.at(static_cast<size_t>(index)).name; }
  const SceneBuilder& BuilderAt(int index) const { return _scenes.at(static_cast<size_t>(index)).builder; }
  void Clear() { _scenes.clear(); }

 private:
  struct Entry {
    std::string name;
    SceneBuilder builder;
  };
  std::vector<Entry> _scenes;
};

}  // namespace sg
