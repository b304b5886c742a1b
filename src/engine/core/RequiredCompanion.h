#pragma once
// A component type that only works beside another one names that companion type: adding the
// component to an object without a companion first adds a new one of the companion's type,
// or, when that type is abstract (nothing to make), refuses the component with one error.
#include "engine/core/Result.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace sg {

class Component;

/// The companion type a component needs on its own object.
struct RequiredCompanion {
  std::string_view typeName;                    ///< the companion type's name, for messages
  bool (*isCompanion)(const Component&);        ///< whether a component is one (or derived)
  std::unique_ptr<Component> (*makeDefault)();  ///< a new one; null when the type is abstract

  /// The declaration for companion type C, named name in messages.
  template <class C>
  static constexpr RequiredCompanion Of(std::string_view name) {
    RequiredCompanion r{name, [](const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; }, nullptr};
    if constexpr (!std::is_abstract_v<C>) r.makeDefault = [] { return std::unique_ptr<Component>(new C()); };
    return r;
  }
};

/// Makes sure component's object carries the companion its type requires (other than the
/// component itself): adds a default one when it is missing and can be made. Fails, saying
/// why, when it is missing and cannot be made.
Result<void> ProvideCompanion(Component& component);

}  // namespace sg
