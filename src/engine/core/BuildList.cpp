/*
 * Keeps scenes in a vector whose positions are the build indices; among duplicate names, lookup
 * finds the first.
 */
#include "engine/core/BuildList.h"

namespace sg {

int BuildList::Add(std::string name, SceneBuilder builder) {
  _scenes.push_back({std::move(name), std::move(builder)});
  return count() - 1;
}

int BuildList::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < _scenes.size(); ++i)
    if (_scenes[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace sg
