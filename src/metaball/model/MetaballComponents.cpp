/*
 * Enters the toolkit's component types in the registry under their C++ types, then attaches named
 * commands that forward to methods of the selected object.
 */
#include "metaball/model/MetaballComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "metaball/cells/MetaballCellObject.h"
#include "metaball/model/AutoUpdate.h"
#include "metaball/model/IMBrushBox.h"
#include "metaball/model/IMBrushSphere.h"
#include "metaball/model/ImplicitSurface.h"
#include "metaball/model/IncrementalModeling.h"
#include "metaball/model/MetaballRootNode.h"
#include "metaball/model/MetaballUVGuide.h"
#include "metaball/model/SkinnedMetaballSeed.h"
#include "metaball/model/StaticMetaballSeed.h"

namespace sg {

void RegisterMetaballComponents(ComponentRegistry& registry) {
  registry.Register<StaticMetaballSeed>();
  registry.Register<SkinnedMetaballSeed>();
  registry.Register<MetaballNode>();
  registry.Register<MetaballRootNode>();
  registry.Register<MetaballUVGuide>();
  registry.Register<MetaballCellObject>();
  registry.Register<AutoUpdate>();
  registry.Register<ImplicitSurface>();
  registry.Register<IncrementalModeling>();
  registry.Register<IMBrushSphere>();
  registry.Register<IMBrushBox>();

  registry.AddCommand<MetaballSeedBase>("CreateMesh", [](MetaballSeedBase& s) { s.CreateMesh(); });
  // Rebuild restarts from a zeroed map and replays the history, so strokes drawn with
  // bSaveBrushHistory off are lost.
  registry.AddCommand<IncrementalModeling>("Rebuild", [](IncrementalModeling& m) { m.Rebuild(); });
  // Map and mesh stay as they are, but a later Rebuild has no strokes left to replay.
  registry.AddCommand<IncrementalModeling>("ClearHistory", [](IncrementalModeling& m) { m.ClearHistory(); });
  // The bool result is dropped here and for Redo, so the command itself does not report that there
  // was nothing to take back.
  registry.AddCommand<IncrementalModeling>("Undo", [](IncrementalModeling& m) { m.Undo(); });
  registry.AddCommand<IncrementalModeling>("Redo", [](IncrementalModeling& m) { m.Redo(); });
  registry.AddCommand<IMBrush>("Draw", [](IMBrush& b) { b.Draw(); });
}

}  // namespace sg
