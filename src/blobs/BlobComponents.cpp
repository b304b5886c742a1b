/*
 * Registers each component type through a template argument, without making an instance here. The
 * types are linked: BlobResetKey looks for Slime, Metaball and Metaball_old on its own object, and
 * BlobShadow reads the spheres of a Metaball_old.
 */
#include "blobs/BlobComponents.h"

#include "blobs/BlobResetKey.h"
#include "blobs/BlobShadow.h"
#include "blobs/CreateMeshOnStart.h"
#include "blobs/Metaball.h"
#include "blobs/Metaball_old.h"
#include "blobs/ScreenHint.h"
#include "blobs/Slime.h"
#include "blobs/SlimeDome.h"
#include "engine/core/ComponentRegistry.h"

namespace sg {

void RegisterBlobComponents(ComponentRegistry& registry) {
  registry.Register<Slime>();
  registry.Register<Metaball>();
  registry.Register<Metaball_old>();
  registry.Register<SlimeDome>();
  registry.Register<BlobShadow>();
  registry.Register<CreateMeshOnStart>();
  registry.Register<ScreenHint>();
  registry.Register<BlobResetKey>();
}

}  // namespace sg
