/*
 * Checks a component's declared companion type against what its object already carries, then
 * attaches a default one or returns an error.
 */
#include "engine/core/RequiredCompanion.h"

#include "engine/core/SceneObject.h"
#include "engine/io/JsonText.h"

namespace sg {

Result<void> ProvideCompanion(Component& component) {
  const RequiredCompanion* required = component.requiredCompanion();
  if (required == nullptr) return {};
  SceneObject& object = component.gameObject();
  // A companion already marked for destruction does not count, nor does the component itself, even
  // when it is of the companion type.
  for (const auto& c : object.components())
    if (c.get() != &component && c->IsAlive() && required->isCompanion(*c)) return {};
  if (required->makeDefault == nullptr) {
    return Failure{"cannot add " + component.TypeName() + " to " + JsonText::TextExcerpt(object.name) +
                   ": it needs a component of type " + std::string(required->typeName) +
                   " on the same object, and that type is abstract (add a concrete one first)"};
  }
  object.AttachComponent(required->makeDefault());
  return {};
}

}  // namespace sg
