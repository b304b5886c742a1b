/*
 * Hands the game's component types to the registry, one Register call per type; a further type
 * needs its own line here.
 */
#include "game/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/CollisionReceiver.h"
#include "game/Fade.h"
#include "game/GameController.h"
#include "game/Gate.h"
#include "game/LaunchController.h"

namespace sg {

void RegisterGameComponents(ComponentRegistry& registry) {
  registry.Register<GameController>();
  registry.Register<CollisionReceiver>();
  registry.Register<Gate>();
  registry.Register<LaunchController>();
  registry.Register<Fade>();
}

}  // namespace sg
