#include "game/LevelComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/GameHud.h"
#include "game/GateDrop.h"
#include "game/GateShape.h"

namespace sg {

void RegisterLevelComponents(ComponentRegistry& registry) {
  registry.Register<GateShape>();
  registry.Register<GateDrop>();
  registry.Register<GameHud>();
}

}  // namespace sg
