// Field sampling and mesh assembly: the points' fields are summed one z-slice at a time
// (MetaballFieldSlices), and a few slices behind, the shared passes (MetaballSurfaceSweep.h)
// make the vertices of the slice's crossing edges and the triangles of its cubes. The scratch
// memory grows with one slice of the grid, not with the whole grid, and is kept for the next
// build; vertices, triangles and their order are those of a sweep over whole-grid arrays.
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuildScratch.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballSampleGrid.h"
#include "metaball/builder/MetaballSlabLayout.h"
#include "metaball/builder/MetaballSlabs.h"
#include "metaball/builder/MetaballSurfaceSweep.h"

#include <cmath>

namespace sg {

MetaballBuilder::MetaballBuilder() = default;
MetaballBuilder::~MetaballBuilder() = default;
MetaballBuilder::MetaballBuilder(MetaballBuilder&&) noexcept = default;
MetaballBuilder& MetaballBuilder::operator=(MetaballBuilder&&) noexcept = default;

std::size_t MetaballBuilder::ScratchByteCount() const {
  if (!_scratch) return 0;
  std::size_t bytes = sizeof(MetaballBuildScratch) + _scratch->field.ByteCount() + _scratch->shared.ByteCount() +
                      _scratch->sharedSlices.capacity() * sizeof(int) + _scratch->stored.ByteCount() +
                      _scratch->sweep.ByteCount() + _scratch->cellLayout.ByteCount() + _scratch->patch.ByteCount();
  for (const MetaballSlab& slab : _scratch->slabs) bytes += sizeof(MetaballSlab) + slab.ByteCount();
  for (const MetaballSlabWorker& worker : _scratch->workers) bytes += sizeof(MetaballSlabWorker) + worker.ByteCount();
  return bytes;
}

float MetaballBuilder::CalcPower(const Vector3& relativePos, float radius, float density) {
  const float d =
      std::sqrt(relativePos.x * relativePos.x + relativePos.y * relativePos.y + relativePos.z * relativePos.z) / radius;
  if (d > 1.0f) return 0.0f;
  float t = 1.0f - d;
  t = t * t;
  // NaN (a point of radius 0) yields 0.
  return (t > 0.0f ? t : 0.0f) * density;
}

void MetaballBuilder::BuildMetaballMesh(Mesh& mesh, const Vector3& center, const Vector3& extent, float cellSize,
                                        std::span<const MetaballPointInfo> points, float powerThreshold, bool bReverse,
                                        const Vector3& uDir, const Vector3& vDir, const Vector3& uvOffset,
                                        bool withSkin, bool withColor) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
  if (!_scratch) _scratch = std::make_unique<MetaballBuildScratch>();
  MetaballBuildScratch& scratch = *_scratch;
  // The slabs are this build's now.
  scratch.storedLayout = {};

  const MetaballSampleGrid grid = MetaballSampleGrid::Layout(center, extent, cellSize);
  const bool sampled = grid.SampleCount() > 0;
  MetaballVertexBatch::Params params;
  params.threshold = powerThreshold;
  params.uDir = uDir;
  params.vDir = vDir;
  params.uvOffset = uvOffset;
  params.mesh = {.withColor = withColor, .withSkin = withSkin, .bReverse = bReverse, .vertexCap = _vertexBudget - 1};
  const MetaballMeshOptions& options = params.mesh;
  // The mesh's own arrays are filled in place: a mesh rebuilt every step keeps its memory.
  MetaballSweepOutput out;
  MetaballSlabs::SwapArrays(mesh, options, out);
  const int threads = sampled ? MetaballSlabLayout::CellThreadsFor(MetaballSlabs::ThreadsFor(_threadCount), grid.n[0],
                                                                   grid.n[1], grid.n[2])
                              : 1;
  const int slabCount = sampled ? MetaballSlabLayout::SlabCountFor(threads, grid.n[0], grid.n[1], grid.n[2]) : 1;
  bool built = false;
  if (slabCount > 1) {
    scratch.cellLayout.PlanSlabs(grid, points, threads, scratch.slabs);
    // The slices at the slabs' ends are summed once, by the first slab to need one; the slabs read them.
    MetaballSlabLayout::SharedSlices(scratch.slabs, scratch.sharedSlices);
    scratch.shared.useVectorKernel = scratch.field.useVectorKernel;
    scratch.shared.Begin(grid, points, powerThreshold, options, scratch.sharedSlices);
    MetaballSlabs::ReserveGrowing(options, scratch.vertexHint + scratch.vertexHint / 8,
                                  scratch.entryHint + scratch.entryHint / 8, out);
    built = MetaballSlabs::SweepAndPlaceCells(
        scratch.slabs, scratch.cellLayout.order(), scratch.cellLayout.firstRound(), scratch.workers, scratch.cellJoin,
        threads,
        [&](MetaballFieldSlices& field) {
          field.useVectorKernel = scratch.field.useVectorKernel;
          field.Begin(grid, points, powerThreshold, options);
          field.Share(&scratch.shared);
        },
        grid.n[0], grid.n[1], grid.n[2], params, out);
    if (built) scratch.cellLayout.Learn(scratch.slabs);
  }
  if (!built) {
    if (sampled) scratch.field.Begin(grid, points, powerThreshold, options);
    // Lists sized like the last build's (a blob rebuilt every frame changes little).
    MetaballSurfaceSweep<MetaballFieldSlices> surface(scratch.field, scratch.sweep, out, sampled ? grid.n[0] : 0,
                                                      sampled ? grid.n[1] : 0, sampled ? grid.n[2] : 0, params,
                                                      scratch.vertexHint + scratch.vertexHint / 8);
    surface.Run();
    out = surface.Finish();
  }
  scratch.vertexHint = out.positions.size();
  scratch.entryHint = out.triangles.size();

  MetaballSlabs::SwapArrays(mesh, options, out);
  mesh.MarkModified();
}

}  // namespace sg
