#include "blobs/BlobComponents.h"

#include "blobs/Metaball.h"
#include "blobs/Metaball_old.h"
#include "blobs/ScreenHint.h"
#include "blobs/Slime.h"
#include "engine/core/ComponentRegistry.h"

namespace sg {

void RegisterBlobComponents(ComponentRegistry& registry) {
  registry.Register<Slime>();
  registry.Register<Metaball>();
  registry.Register<Metaball_old>();
  registry.Register<ScreenHint>();
}

}  // namespace sg
