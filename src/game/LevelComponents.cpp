/*
 * Fills a component registry with the types that level scenes name.
 */
#include "game/LevelComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/GameComponents.h"
#include "game/GameHud.h"
#include "game/GateDrop.h"
#include "game/GateShape.h"
#include "game/GhostFit.h"
#include "game/PauseOverlay.h"

namespace sg {

// A type listed here also reaches the callers of RegisterLevelSceneTypes, which runs this function
// last; they need no second call for the level's own types.
void RegisterLevelComponents(ComponentRegistry& registry) {
  registry.Register<GateShape>();
  registry.Register<GateDrop>();
  registry.Register<GhostFit>();
  registry.Register<GameHud>();
  registry.Register<PauseOverlay>();
}

void RegisterLevelSceneTypes(ComponentRegistry& registry) {
  RegisterEngineCoreComponents(registry);
  RegisterPhysicsComponents(registry);
  RegisterGameComponents(registry);
  RegisterLevelComponents(registry);
}

}  // namespace sg
