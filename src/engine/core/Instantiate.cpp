/*
 * Deep-copies object trees in the current world. The public overloads differ in what they accept
 * (object, template handle or component) and in whether the root gets a new world pose; they all
 * end in a Cloner made for that one call. It first creates the objects and components, recording
 * each original with its copy in a map, and copies field values only afterwards, looking
 * references up in that map. Both passes run between BeginBuild and EndBuild of the world.
 */
#include "engine/core/Instantiate.h"

#include "engine/io/JsonText.h"

#include <unordered_map>

#include "engine/core/Assert.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sg {
namespace {

// Copies one object tree: objects first (pre-order), then components in their order, then
// every declared field, with references into the tree mapped onto the copy.
class Cloner {
 public:
  explicit Cloner(World& world) : _world(world) {}

  // A null position or rotation keeps the local value that CopyTree took from the original.
  // EndBuild is reached on failure too, so the begin and end calls stay paired.
  SceneObject* Run(const SceneObject& original, Transform* parent, const Vector3* position,
                   const Quaternion* rotation) {
    _world.BeginBuild();
    SceneObject* root = CopyTree(original, parent);
    if (root != nullptr) {
      if (position != nullptr) root->transform().position(*position);
      if (rotation != nullptr) root->transform().rotation(*rotation);
      // Fields wait until every component exists, because a reference may point to one created
      // later, such as a root component that refers to a child's.
      for (const auto& [from, to] : _components) CopyFields(CollectFields(*from), CollectFields(*to));
    }
    _world.EndBuild();
    return root;
  }

  // Null for anything outside the copied tree, and for dead objects or components, which are never
  // entered in the map.
  Object* CopyOf(const Object& o) const {
    auto it = _map.find(&o);
    return it == _map.end() ? nullptr : it->second;
  }

 private:
  SceneObject* CopyTree(const SceneObject& original, Transform* parent) {
    // The list is complete before anything is created, so copying an object below one of its own
    // descendants does not pick up the new copies and run on.
    std::vector<const SceneObject*> order;
    Collect(original, order);
    // All classes are checked before the first object is created, so a refused clone leaves
    // nothing half built in the world.
    for (const SceneObject* from : order)
      for (const auto& c : from->components())
        if (c.get() != &from->transform() && c->IsAlive() && !_world.componentRegistry().IsRegistered(*c)) {
          Debug::LogError("cannot clone " + JsonText::TextExcerpt(original.name) + ": the class of component '" +
                          c->TypeName() + "' on object " + JsonText::TextExcerpt(from->name) + " is not registered");
          return nullptr;
        }
    for (const SceneObject* from : order) {
      SceneObject& to = _world.CreateObject(from->name);
      to.layer = from->layer;
      to.tag = from->tag;
      to.SetActive(from->activeSelf());
      _map[from] = &to;
      // The transform needs its own entry: children find their new parent through it, and fields
      // may refer to a transform directly.
      _map[&from->transform()] = &to.transform();
      const Transform& ft = from->transform();
      // Pre-order: a child's parent is copied before the child.
      Transform* toParent = from == &original ? parent : static_cast<Transform*>(CopyOf(*ft.parent()));
      to.transform().SetParent(toParent, false);
      // Local values are written after the parent is set, so they hold relative to the new parent.
      to.transform().localPosition(ft.localPosition());
      to.transform().localRotation(ft.localRotation());
      to.transform().localScale(ft.localScale());
      for (const auto& c : from->components()) {
        // The new object already has a transform, whose pose was copied above; attaching another
        // would duplicate it.
        if (c.get() == &ft || !c->IsAlive()) continue;
        Component& copy = to.AttachComponent(_world.componentRegistry().Create(c->TypeName()));
        copy.enabled(c->enabled());
        _map[c.get()] = &copy;
        _components.emplace_back(c.get(), &copy);
      }
    }
    // Null when original itself is dead, since Collect then gathers nothing.
    return static_cast<SceneObject*>(CopyOf(original));
  }

  // A dead object drops out together with everything below it.
  static void Collect(const SceneObject& o, std::vector<const SceneObject*>& out) {
    if (!o.IsAlive()) return;
    out.push_back(&o);
    for (const Transform* child : o.transform().children()) Collect(child->gameObject(), out);
  }

  Object* Mapped(Object* o) const {
    if (o == nullptr) return nullptr;
    Object* copy = CopyOf(*o);
    return copy != nullptr ? copy : o;
  }

  // Fields are paired by position, not by name, which works because both lists come from the same
  // class's VisitFields.
  void CopyFields(const std::vector<NamedField>& from, const std::vector<NamedField>& to) const {
    SG_ASSERT(from.size() == to.size(), "a class declares the same fields for every instance");
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) CopyField(from[i].field, to[i].field);
  }

  // Both sides are live views, so writing through the destination changes the copy's member
  // directly. A destination of another kind is left untouched.
  void CopyField(const FieldRef& from, const FieldRef& to) const {
    std::visit(
        [&](const auto& src) {
          using Kind = std::decay_t<decltype(src)>;
          const Kind* dst = std::get_if<Kind>(&to);
          if (dst == nullptr) return;
          if constexpr (std::is_same_v<Kind, RefField>) {
            dst->Set(Mapped(src.Get()));
          } else if constexpr (std::is_same_v<Kind, RefListField>) {
            // Resizing comes first because at() yields addresses inside the destination vector.
            dst->resize(src.size());
            for (size_t i = 0; i < src.size(); ++i) dst->at(i).Set(Mapped(src.at(i).Get()));
          } else if constexpr (std::is_same_v<Kind, RecordField>) {
            // Going field by field, rather than assigning the struct, lets references nested in
            // the record be mapped as well.
            CopyFields(CollectFields(src), CollectFields(*dst));
          } else if constexpr (std::is_same_v<Kind, RecordListField>) {
            // Each destination record starts from its defaults, so members that VisitFields does
            // not declare keep those instead of the original's values.
            dst->reset(src.size());
            for (size_t i = 0; i < src.size(); ++i) CopyFields(CollectFields(src.at(i)), CollectFields(dst->at(i)));
          } else if constexpr (std::is_same_v<Kind, EnumField>) {
            dst->Set(src.Get());
          } else if constexpr (std::is_same_v<Kind, ObjectTemplate*>) {
            (*dst)->assetName = src->assetName;
            (*dst)->object = static_cast<SceneObject*>(Mapped(src->get()));
          } else {
            **dst = *src;
          }
        },
        from);
  }

  World& _world;
  // Original to copy, for objects, transforms and other components alike.
  std::unordered_map<const Object*, Object*> _map;
  std::vector<std::pair<Component*, Component*>> _components;
};

World* CurrentWorld() {
  World* w = World::current();
  if (w == nullptr) Debug::LogError("Instantiate needs a current world");
  return w;
}

}  // namespace

SceneObject* Instantiate(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                         Transform* parent) {
  World* w = CurrentWorld();
  return w != nullptr ? Cloner(*w).Run(original, parent, &position, &rotation) : nullptr;
}

SceneObject* Instantiate(const ObjectTemplate& original, const Vector3& position, const Quaternion& rotation,
                         Transform* parent) {
  // The handle is tested before the world is looked up, so an empty one returns null silently even
  // when no world is current.
  return original.get() != nullptr ? Instantiate(*original.get(), position, rotation, parent) : nullptr;
}

SceneObject* Spawn(const ObjectTemplate& original, const Vector3& position, const Quaternion& rotation) {
  SceneObject* copy = Instantiate(original, position, rotation);
  // Only the root of the copy is marked, not the objects below it.
  if (copy != nullptr) copy->generated = true;
  return copy;
}

SceneObject* Instantiate(const SceneObject& original, Transform* parent) {
  World* w = CurrentWorld();
  return w != nullptr ? Cloner(*w).Run(original, parent, nullptr, nullptr) : nullptr;
}

SceneObject* Instantiate(const ObjectTemplate& original, Transform* parent) {
  return original.get() != nullptr ? Instantiate(*original.get(), parent) : nullptr;
}

namespace {

Component* CloneOf(const Component& component, Transform* parent, const Vector3* position,
                   const Quaternion* rotation) {
  World* w = CurrentWorld();
  if (w == nullptr) return nullptr;
  // The cloner is kept after Run because its map is what leads from the given component to its
  // counterpart in the copy.
  Cloner cloner(*w);
  if (cloner.Run(component.gameObject(), parent, position, rotation) == nullptr) return nullptr;
  return static_cast<Component*>(cloner.CopyOf(component));
}

}  // namespace

Component* Instantiate(const Component& component, const Vector3& position, const Quaternion& rotation,
                       Transform* parent) {
  return CloneOf(component, parent, &position, &rotation);
}

Component* Instantiate(const Component& component, Transform* parent) {
  return CloneOf(component, parent, nullptr, nullptr);
}

}  // namespace sg
