#pragma once
// A world for the scene and template targets with the engine core's component types registered,
// so that the files' component fields are read too, not only refused as unknown types.
#include "engine/core/CoreComponents.h"
#include "engine/core/World.h"

namespace sg::fuzz {

inline void RegisterEngineCoreTypes(World& world) { RegisterEngineCoreComponents(world.componentRegistry()); }

}  // namespace sg::fuzz
