/*
 * Fills a ComponentRegistry with the game's component types, one Register call per class; a new
 * component type has to be added to this list to be known to either function.
 */
#include "game/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/CollisionReceiver.h"
#include "game/Fade.h"
#include "game/GameController.h"
#include "game/GameHud.h"
#include "game/Gate.h"
#include "game/GateDrop.h"
#include "game/GateShape.h"
#include "game/GhostFit.h"
#include "game/LaunchController.h"
#include "game/PauseOverlay.h"

namespace sg {

void RegisterGameComponents(ComponentRegistry& registry) {
  registry.Register<GameController>();
  registry.Register<CollisionReceiver>();
  registry.Register<Gate>();
  registry.Register<LaunchController>();
  registry.Register<Fade>();
  registry.Register<GateShape>();
  registry.Register<GateDrop>();
  registry.Register<GhostFit>();
  registry.Register<GameHud>();
  registry.Register<PauseOverlay>();
}

// Already includes RegisterGameComponents, so a program calls one of the two functions and not
// both.
void RegisterLevelSceneTypes(ComponentRegistry& registry) {
  RegisterEngineCoreComponents(registry);
  RegisterPhysicsComponents(registry);
  RegisterGameComponents(registry);
}

}  // namespace sg
