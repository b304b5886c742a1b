/*
 * Keeps one member list per component type and brings it into walk order when it is read. Add and
 * Remove only edit membership; Ordered drops dead references, works out each place afresh from the
 * member's owner and sorts if needed. All three go through Get, which makes an empty list for a
 * type not seen before.
 */
#include "engine/core/ComponentLists.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

#include <algorithm>

namespace sg {
ComponentLists::List& ComponentLists::Get(const std::type_info& type) {
  for (List& l : _lists)
    if (l.type == type) return l;
  // Growing _lists can move the lists already in it, so a reference from an earlier Get may not
  // outlast a call with a new type.
  return _lists.emplace_back(List{type, {}});
}

void ComponentLists::Add(const std::type_info& type, Component& c) {
  std::vector<Member>& members = Get(type).members;
  for (const Member& m : members)
    if (m.component.get() == &c) return;
  members.push_back({{}, &c});
}

void ComponentLists::Remove(const std::type_info& type, const Component& c) {
  std::erase_if(Get(type).members, [&](const Member& m) { return m.component.get() == &c; });
}

const std::vector<ComponentLists::Member>& ComponentLists::Ordered(const std::type_info& type, const Scene& persistent,
                                                                   const Scene& active) {
  std::vector<Member>& members = Get(type).members;
  // Must come before the loop, which dereferences every member left.
  std::erase_if(members, [](const Member& m) { return m.component.get() == nullptr; });
  bool sorted = true;
  for (size_t i = 0; i < members.size(); ++i) {
    const Component& c = *members[i].component.get();
    const SceneObject& o = c.gameObject();
    const auto& components = o.components();
    const auto at = std::find_if(components.begin(), components.end(), [&](const auto& p) { return p.get() == &c; });
    // Places compare by scene, then object, then component index: {0, 9, 2} sorts before {1, 3,
    // 0}.
    members[i].place = {o.scene() == &persistent ? 0
                        : o.scene() == &active   ? 1
                                                 : 2,
                        o._sceneOrder, static_cast<std::size_t>(at - components.begin())};
    if (i > 0 && members[i].place < members[i - 1].place) sorted = false;
  }
  if (!sorted)
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.place < b.place; });
  return members;
}

}  // namespace sg
