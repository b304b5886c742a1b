/*
 * Enters the samples' component types in the registry the caller passes in, with one Register call
 * per type.
 */
#include "samples/SampleComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "samples/DungeonControl.h"
#include "samples/DungeonControl2.h"
#include "samples/FPControl2.h"
#include "samples/FarCamera.h"
#include "samples/HitPSControl.h"
#include "samples/KeyHint.h"
#include "samples/OrbitalMove.h"
#include "samples/OutOfWorldReset.h"
#include "samples/Rotate.h"
#include "samples/SculptHistoryKeys.h"
#include "samples/SphereGun.h"
#include "samples/TentacleControl.h"
#include "samples/TunnelGun.h"

namespace sg {

void RegisterSampleComponents(ComponentRegistry& registry) {
  // FPControl and FPControl2 each get an entry although one derives from the other, since each has
  // its own TypeName. A further component needs both its include above and a line here, as the
  // template argument names the class itself.
  registry.Register<FPControl>();
  registry.Register<FPControl2>();
  registry.Register<DungeonControl>();
  registry.Register<DungeonControl2>();
  registry.Register<SphereGun>();
  registry.Register<TunnelGun>();
  registry.Register<HitPSControl>();
  registry.Register<FarCamera>();
  registry.Register<OrbitalMove>();
  registry.Register<Rotate>();
  registry.Register<SculptHistoryKeys>();
  registry.Register<KeyHint>();
  registry.Register<OutOfWorldReset>();
  registry.Register<TentacleControl>();
}

}  // namespace sg
