#include "metaball/model/MetaballComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "metaball/model/IMBrushBox.h"
#include "metaball/model/IMBrushSphere.h"
#include "metaball/model/ImplicitSurface.h"
#include "metaball/model/IncrementalModeling.h"
#include "metaball/model/MetaballUVGuide.h"

namespace sg {

void RegisterMetaballComponents(ComponentRegistry& registry) {
  registry.Register<MetaballUVGuide>();
  registry.Register<ImplicitSurface>();
  registry.Register<IncrementalModeling>();
  registry.Register<IMBrushSphere>();
  registry.Register<IMBrushBox>();

  registry.AddCommand<IncrementalModeling>("Rebuild", [](IncrementalModeling& m) { m.Rebuild(); });
  registry.AddCommand<IncrementalModeling>("ClearHistory", [](IncrementalModeling& m) { m.ClearHistory(); });
  registry.AddCommand<IncrementalModeling>("Undo", [](IncrementalModeling& m) { m.Undo(); });
  registry.AddCommand<IncrementalModeling>("Redo", [](IncrementalModeling& m) { m.Redo(); });
  registry.AddCommand<IMBrush>("Draw", [](IMBrush& b) { b.Draw(); });
}

}  // namespace sg
