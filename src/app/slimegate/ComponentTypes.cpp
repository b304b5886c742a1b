/*
 * Fills a component registry by calling the registration function of each layer in turn, from the
 * engine core up to the samples; a new layer needs its call here for its types to be known.
 */
#include "app/slimegate/ComponentTypes.h"

#include "blobs/BlobComponents.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/GameComponents.h"
#include "metaball/model/MetaballComponents.h"
#include "samples/SampleComponents.h"

namespace sg {

void RegisterComponentTypes(ComponentRegistry& registry) {
  // One call per layer, lowest first.
  RegisterEngineCoreComponents(registry);
  RegisterPhysicsComponents(registry);
  RegisterMetaballComponents(registry);
  RegisterGameComponents(registry);
  RegisterBlobComponents(registry);
  RegisterSampleComponents(registry);
}

}  // namespace sg
