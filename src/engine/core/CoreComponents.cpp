/*
 * Adds the core's component type to the given registry, ignoring the result.
 */
#include "engine/core/CoreComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Marker.h"

namespace sg {

void RegisterEngineCoreComponents(ComponentRegistry& registry) { registry.Register<Marker>(); }

}  // namespace sg
