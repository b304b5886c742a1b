/*
 * Maps type names to factories and classes back to names, and keeps a list of editor commands.
 * Registration fills both maps together, and a rejected type changes neither. Commands are matched
 * against a component by predicate when they are looked up, so they may be added before or after
 * the types they serve.
 */
#include "engine/core/ComponentRegistry.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace sg {

bool ComponentRegistry::Register(Factory factory) {
  // One instance is built up front to learn its name and class; on success it stays on as the
  // defaults object.
  std::unique_ptr<Component> probe = factory();
  const std::string name = probe->TypeName();
  // typeid on a reference to a polymorphic object yields its dynamic class, not Component.
  const Component& probed = *probe;
  const std::type_index type(typeid(probed));
  if (name.empty()) {
    Debug::LogError(std::string("component class ") + type.name() + " has no TypeName() and cannot be registered");
    return false;
  }
  if (auto it = _types.find(name); it != _types.end()) {
    const Component& registered = *it->second.defaults;
    // The same class again counts as success, and the first factory and defaults stay, so pointers
    // from Defaults() remain valid.
    if (std::type_index(typeid(registered)) == type) return true;
    Debug::LogError("component type name '" + name + "' is already registered for another class");
    return false;
  }
  _names[type] = name;
  _types.emplace(name, Type{std::move(factory), std::move(probe)});
  return true;
}

bool ComponentRegistry::Has(std::string_view typeName) const { return _types.find(typeName) != _types.end(); }

bool ComponentRegistry::IsRegistered(const Component& component) const {
  // Looks up the exact dynamic class, so an unregistered subclass is not found even when the name
  // it inherits is.
  auto it = _names.find(std::type_index(typeid(component)));
  return it != _names.end() && it->second == component.TypeName();
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) const {
  auto it = _types.find(typeName);
  return it == _types.end() ? nullptr : it->second.factory();
}

const Component* ComponentRegistry::Defaults(std::string_view typeName) const {
  auto it = _types.find(typeName);
  return it == _types.end() ? nullptr : it->second.defaults.get();
}

std::vector<std::string> ComponentRegistry::TypeNames() const {
  std::vector<std::string> out;
  out.reserve(_types.size());
  for (const auto& [name, type] : _types) out.push_back(name);
  return out;
}

std::string ComponentRegistry::NameOf(const std::type_info& type) const {
  // These two are answered directly and need no registration.
  if (type == typeid(SceneObject)) return "SceneObject";
  if (type == typeid(Transform)) return "Transform";
  auto it = _names.find(std::type_index(type));
  return it == _names.end() ? std::string() : it->second;
}

void ComponentRegistry::AddCommand(std::string typeName, std::string command, Command fn) {
  // Compares names, not classes: a subclass that inherits TypeName() is offered the command too.
  AddCommandIf(
      std::move(command), [typeName = std::move(typeName)](const Component& c) { return c.TypeName() == typeName; },
      std::move(fn));
}

void ComponentRegistry::AddCommandIf(std::string command, std::function<bool(const Component&)> applies, Command fn) {
  _commands.push_back({std::move(command), std::move(applies), std::move(fn)});
}

const ComponentRegistry::Command* ComponentRegistry::FindCommand(const Component& component,
                                                                 std::string_view command) const {
  // The first match in registration order wins. The returned pointer points into _commands, so
  // adding a command may invalidate it.
  for (const CommandEntry& e : _commands)
    if (e.name == command && e.applies(component)) return &e.run;
  return nullptr;
}

std::vector<std::string> ComponentRegistry::CommandNames(const Component& component) const {
  std::vector<std::string> out;
  for (const CommandEntry& e : _commands)
    if (e.applies(component)) out.push_back(e.name);
  return out;
}

}  // namespace sg
