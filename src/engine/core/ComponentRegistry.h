#pragma once
// Component types by name (scene files, cloning, the inspector) and the editor commands
// they offer. Each layer registers its types in one explicit function
// (RegisterEngineCoreComponents, ...) that the program calls at start: static
// initialisers would be dropped from static libraries.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"

namespace sg {

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  using Command = std::function<void(Component&)>;

  /// Registers T under the name its TypeName() returns; T starts with its in-class defaults.
  /// Registering the same class twice is harmless; false (and an error line) when the name
  /// is empty or already taken by another class.
  template <class T>
  bool Register() {
    static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
    return Register([] { return std::unique_ptr<Component>(std::make_unique<T>()); });
  }
  bool Register(Factory factory);

  bool Has(std::string_view typeName) const;
  /// Whether the component's own class is registered under its TypeName() (a subclass that
  /// inherits a registered name is not: a copy or a scene file would change its class).
  bool IsRegistered(const Component& component) const;
  /// A new component of the type (not attached to any object); null for an unknown name.
  std::unique_ptr<Component> Create(std::string_view typeName) const;
  /// A component of the type as a new one starts; null for an unknown name.
  const Component* Defaults(std::string_view typeName) const;
  /// Every registered name, sorted.
  std::vector<std::string> TypeNames() const;
  /// Registered name of a class ("SceneObject" and "Transform" for those); empty when unknown.
  std::string NameOf(const std::type_info& type) const;

  /// Offers a command on every component whose TypeName() is typeName.
  void AddCommand(std::string typeName, std::string command, Command fn);
  /// Offers a command on every component that is a T (T may be an abstract base).
  template <class T>
  void AddCommand(std::string command, std::function<void(T&)> fn) {
    AddCommandIf(
        std::move(command), [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
        [fn = std::move(fn)](Component& c) { fn(static_cast<T&>(c)); });
  }
  /// The command of that name offered on the component, or null.
  const Command* FindCommand(const Component& component, std::string_view command) const;
  /// Names of the commands offered on the component, in registration order.
  std::vector<std::string> CommandNames(const Component& component) const;

 private:
  struct Type {
    Factory factory;
    std::unique_ptr<Component> defaults;
  };
  struct CommandEntry {
    std::string name;
    std::function<bool(const Component&)> applies;
    Command run;
  };
  void AddCommandIf(std::string command, std::function<bool(const Component&)> applies, Command fn);

  std::map<std::string, Type, std::less<>> _types;
  std::map<std::type_index, std::string> _names;
  std::vector<CommandEntry> _commands;
};

}  // namespace sg
