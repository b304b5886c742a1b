#include "game/LevelComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/GateDrop.h"
#include "game/GateShape.h"
#include "game/GroundShadow.h"

namespace sg {

void RegisterLevelComponents(ComponentRegistry& registry) {
  registry.Register<GateShape>();
  registry.Register<GateDrop>();
  registry.Register<GroundShadow>();
}

}  // namespace sg
