#pragma once
// Buffers a builder keeps between builds, so that a mesh rebuilt every frame allocates
// nothing per sample once the buffers have grown.
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballSlabLayout.h"
#include "metaball/builder/MetaballSlabs.h"
#include "metaball/builder/MetaballStoredField.h"
#include "metaball/builder/MetaballStoredFieldPatch.h"
#include "metaball/builder/MetaballSurfaceSweep.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sg {

struct MetaballBuildScratch {
  MetaballFieldSlices field;   ///< summed field slices of a cell build
  MetaballSharedSlices shared;    ///< the slices at the slabs' ends, of a cell build split over cores
  std::vector<int> sharedSlices;  ///< which those are
  MetaballStoredField stored;  ///< inside bits of a stored-field build
  MetaballSweepBuffers sweep;  ///< edge records, crossings and triangles of either kind of build
  std::vector<MetaballSlab> slabs;  ///< of builds split over several cores
  std::vector<MetaballSlabWorker> workers;  ///< one per thread of a cell build split over cores
  MetaballCellJoin cellJoin;                ///< how the slabs of such a build join
  std::vector<MetaballSlab*> staleSlabs;  ///< the slabs a build sweeps (again)
  MetaballCellLayout cellLayout;          ///< where a cell build's slabs lie, and what their times taught

  /// What a stored-field extraction left in the slabs; an update of the same map reuses them.
  /// The map is known by the name and revision its caller gave (none for a whole extraction),
  /// never by its address: a new map where a freed one was is not taken for it.
  struct StoredLayout {
    int n[3] = {0, 0, 0};
    std::optional<MetaballBuilder::MapRevision> map;
    bool bReverse = false;
    float threshold = 0.0f;
    Vector3 uDir{0.0f}, vDir{0.0f}, uvOffset{0.0f};
    int slabs = 0, threads = 0;
    bool filled = false;  ///< the slabs hold this map's lists
    bool operator==(const StoredLayout&) const = default;
  };
  StoredLayout storedLayout;
  /// The map and arguments of the last stored-field extraction (slabs and threads 0), and the
  /// row counts of the mesh it made, patched by updates of the same map.
  StoredLayout extractedLayout;
  MetaballStoredFieldPatch patch;
  /// The version of the mesh the last stored-field extraction filled (0 for none): a mesh of
  /// that version holds that extraction (the slabs' last join when it used them), as no other
  /// mesh or state of it has the same version.
  std::uint64_t joinedVersion = 0;
  size_t vertexHint = 0;         ///< vertices of the last cell build, to size the next one's lists
  size_t entryHint = 0;          ///< and its triangle list entries
  size_t surfaceVertexHint = 0;  ///< the same for stored-field builds
};

}  // namespace sg
