#pragma once
// Buffers a builder keeps between builds, so that a mesh rebuilt every frame allocates
// nothing per sample once the buffers have grown.
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballSlabs.h"
#include "metaball/builder/MetaballStoredField.h"
#include "metaball/builder/MetaballSurfaceSweep.h"

#include <cstddef>
#include <vector>

namespace sg {

struct MetaballBuildScratch {
  MetaballFieldSlices field;   ///< summed field slices of a cell build
  MetaballStoredField stored;  ///< inside bits of a stored-field build
  MetaballSweepBuffers sweep;  ///< edge records, crossings and triangles of either kind of build
  std::vector<MetaballSlab> slabs;  ///< of builds split over several cores
  size_t vertexHint = 0;         ///< vertices of the last cell build, to size the next one's lists
  size_t surfaceVertexHint = 0;  ///< the same for stored-field builds
};

}  // namespace sg
