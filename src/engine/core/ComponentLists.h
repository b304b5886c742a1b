#pragma once
// Lists of the components that a module reads every frame (the renderer's cameras, lights,
// renderers, particle systems and canvases), kept by the world so that a frame finds them
// without walking every component. A component is listed under the type its listedAs names
// from the moment it wakes until it is destroyed; the world's reads (World::ForEachListed)
// give the members that a walk of the active components meets, in the walk's order. Listed
// from waking rather than from OnEnable, and tested at each read as the walk tests (enabled,
// on a live active object of a running scene), because those flags also change with no
// OnEnable or OnDisable: while a build is under way, or once a destroy is requested.
//
// The walk's order is the persistent scene's objects, then the active scene's, each in its
// list's order, then each object's components in order. Objects carry a number that grows
// along their scene's list, so a member's place is worked out from its own object alone; a
// read checks the members are still in order (one pass) and sorts them only when they are
// not (a member added or moved to another scene since the last read).
#include "engine/core/Object.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace sg {

class Component;
class Scene;

class ComponentLists {
 public:
  /// Where a walk of the active components meets a component.
  struct Place {
    int scene = 0;              ///< 0 the persistent scene, 1 the active one, 2 neither
    std::uint64_t object = 0;   ///< the object's number in its scene
    std::size_t component = 0;  ///< index on its object
    auto operator<=>(const Place&) const = default;
  };
  /// A listed component and its place when last read.
  struct Member {
    Place place;
    Ref<Component> component;
  };

  /// Lists c under type (once).
  void Add(const std::type_info& type, Component& c);
  /// Takes c off type's list.
  void Remove(const std::type_info& type, const Component& c);
  /// Type's members in the walk's order over persistent, then active (those outside both
  /// last); members destroyed since are dropped.
  const std::vector<Member>& Ordered(const std::type_info& type, const Scene& persistent, const Scene& active);

 private:
  struct List {
    std::type_index type;
    std::vector<Member> members;
  };
  List& Get(const std::type_info& type);

  std::vector<List> _lists;  ///< a handful: a linear search finds one
};

}  // namespace sg
