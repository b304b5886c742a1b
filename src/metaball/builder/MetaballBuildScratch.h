#pragma once
// Buffers a builder keeps between builds, so that a mesh rebuilt every frame allocates
// nothing per sample once the buffers have grown.
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballStoredField.h"
#include "metaball/builder/MetaballVertexBatch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sg {

struct MetaballBuildScratch {
  MetaballFieldSlices field;        ///< summed field slices of a cell build
  MetaballStoredField stored;       ///< inside bits of a stored-field build
  std::vector<std::int32_t> edges;  ///< vertex per grid edge: 2 slices x 3 axes x nx * ny
  MetaballVertexBatch batch;
  std::vector<std::uint32_t> triangles;  ///< triangle list under construction, grown as needed
  size_t vertexHint = 0;                 ///< vertices of the last cell build, to size the next one's lists
  size_t surfaceVertexHint = 0;          ///< the same for stored-field builds
};

}  // namespace sg
