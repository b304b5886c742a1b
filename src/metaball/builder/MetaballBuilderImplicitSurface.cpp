// Surface extraction from a stored field: the caller's powers are nudged and marked in one
// pass, then the vertex and triangle passes of the cell mesher run over them in place. Per
// call it keeps one inside bit per sample and two slices of the edge-vertex table. An update
// of a small box of samples patches the part of the grid around it into the mesh it filled
// last, on the calling thread; a larger one sweeps again only the slabs that read the changed slices and
// joins them with the other slabs' kept lists.
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuildScratch.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballSlabLayout.h"
#include "metaball/builder/MetaballSlabs.h"
#include "metaball/builder/MetaballSurfaceSweep.h"

#include <algorithm>

namespace sg {

namespace {

// Slices per slab of an updated surface: a stroke then re-meshes about this many slices more
// than it touched.
constexpr int kUpdateSlabSlices = 8;

}  // namespace

std::shared_ptr<Mesh> MetaballBuilder::CreateImplicitSurfaceMesh(int countX, int countY, int countZ,
                                                                 std::span<const Vector3> positionMap,
                                                                 std::span<float> powerMap, bool bReverse,
                                                                 float threshold, const Vector3& uDir,
                                                                 const Vector3& vDir, const Vector3& uvOffset) {
  auto mesh = std::make_shared<Mesh>();
  ExtractStoredField(*mesh, countX, countY, countZ, positionMap, powerMap, bReverse, threshold, uDir, vDir, uvOffset,
                     nullptr, nullptr, nullptr);
  return mesh;
}

std::shared_ptr<Mesh> MetaballBuilder::UpdateImplicitSurfaceMesh(
    int countX, int countY, int countZ, std::span<const Vector3> positionMap, std::span<float> powerMap, bool bReverse,
    float threshold, const Vector3& uDir, const Vector3& vDir, const Vector3& uvOffset, const MapRevision& current,
    const ChangedSamples& changed, const GridAxes* axes) {
  auto mesh = std::make_shared<Mesh>();
  UpdateImplicitSurfaceMesh(*mesh, countX, countY, countZ, positionMap, powerMap, bReverse, threshold, uDir, vDir,
                            uvOffset, current, changed, axes);
  return mesh;
}

void MetaballBuilder::UpdateImplicitSurfaceMesh(Mesh& mesh, int countX, int countY, int countZ,
                                                std::span<const Vector3> positionMap, std::span<float> powerMap,
                                                bool bReverse, float threshold, const Vector3& uDir,
                                                const Vector3& vDir, const Vector3& uvOffset,
                                                const MapRevision& current, const ChangedSamples& changed,
                                                const GridAxes* axes) {
  ExtractStoredField(mesh, countX, countY, countZ, positionMap, powerMap, bReverse, threshold, uDir, vDir, uvOffset,
                     &current, &changed, axes);
}

void MetaballBuilder::ExtractStoredField(Mesh& mesh, int countX, int countY, int countZ,
                                         std::span<const Vector3> positionMap, std::span<float> powerMap, bool bReverse,
                                         float threshold, const Vector3& uDir, const Vector3& vDir,
                                         const Vector3& uvOffset, const MapRevision* current,
                                         const ChangedSamples* changed, const GridAxes* axes) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
  if (!_scratch) _scratch = std::make_unique<MetaballBuildScratch>();
  MetaballBuildScratch& scratch = *_scratch;
  // The mesh holds the last extraction only if nothing else filled or changed it since.
  const bool joinedHere = scratch.joinedVersion != 0 && scratch.joinedVersion == mesh.version();
  scratch.joinedVersion = 0;

  const bool sampled = countX > 0 && countY > 0 && countZ > 0;
  const std::size_t count =
      sampled ? static_cast<std::size_t>(countX) * static_cast<std::size_t>(countY) * static_cast<std::size_t>(countZ)
              : 0;
  // Whatever happens below, the kept slabs stop matching a map until they are filled again.
  const MetaballBuildScratch::StoredLayout previous = scratch.storedLayout;
  const MetaballBuildScratch::StoredLayout extracted = scratch.extractedLayout;
  scratch.storedLayout = {};
  scratch.extractedLayout = {};
  if (!sampled || positionMap.size() < count || powerMap.size() < count) {
    mesh.Clear();
    return;
  }

  const int threads = MetaballSlabs::ThreadsFor(_threadCount);
  // An update keeps its slabs thin, whatever the thread count, so that a stroke re-meshes little.
  const int slabCount = changed ? std::max(1, countZ / kUpdateSlabSlices)
                                : MetaballSlabLayout::SlabCountFor(threads, countX, countY, countZ);
  // The layout this call leaves, and the one an update can build on: the same but for the
  // map's revision, the one its changes are counted from.
  const MetaballBuildScratch::StoredLayout layout{{countX, countY, countZ},
                                                  current ? std::optional(*current) : std::nullopt,
                                                  bReverse,
                                                  threshold,
                                                  uDir,
                                                  vDir,
                                                  uvOffset,
                                                  slabCount,
                                                  threads,
                                                  true};
  MetaballBuildScratch::StoredLayout base = layout;
  if (changed) base.map->revision = changed->since;
  MetaballBuildScratch::StoredLayout map = layout, baseMap = base;
  map.slabs = map.threads = baseMap.slabs = baseMap.threads = 0;
  const int counts[3] = {countX, countY, countZ};
  const float* axisData[3] = {nullptr, nullptr, nullptr};
  for (int a = 0; axes && a < 3; ++a)
    if (axes->axis[a].size() == static_cast<size_t>(counts[a])) axisData[a] = axes->axis[a].data();
  const bool onAxes = axisData[0] && axisData[1] && axisData[2];
  scratch.stored.Begin(countX, countY, countZ, positionMap.data(), powerMap.data(), onAxes ? axisData : nullptr);
  const MetaballVertexBatch::Params params{.threshold = threshold,
                                           .uDir = uDir,
                                           .vDir = vDir,
                                           .uvOffset = uvOffset,
                                           .mesh = {.bReverse = bReverse, .vertexCap = _maxVertexCount - 1}};
  // A small change of the map the mesh holds: the mesh is patched around it.
  if (changed && !bReverse && joinedHere && extracted == baseMap &&
      scratch.patch.Patch(scratch.stored, scratch.sweep, params, {countX, countY, countZ}, changed->lo, changed->hi,
                          mesh)) {
    mesh.MarkModified();
    scratch.extractedLayout = map;
    scratch.joinedVersion = mesh.version();
    return;
  }
  scratch.patch.Forget();

  // Slices to nudge and mark, and to sweep again: all of them unless the kept slabs match.
  int from = 0, to = countZ - 1;
  const bool update = changed && slabCount > 1 && previous == base;
  if (update) {
    const bool none = changed->lo[0] > changed->hi[0] || changed->lo[1] > changed->hi[1];
    from = none ? countZ : std::max(changed->lo[2], 0);
    to = none ? -1 : std::min(changed->hi[2], countZ - 1);
  }
  // Nudging and marking is row by row, so slabs of slices can share it out.
  if (from <= to) {
    const int markSlabs = std::max(1, std::min(slabCount, to - from + 1));
    MetaballSlabs::ForEach(threads, markSlabs, [&](int k) {
      scratch.stored.Mark(from + (to - from + 1) * k / markSlabs, from + (to - from + 1) * (k + 1) / markSlabs,
                          threshold);
    });
  }
  MetaballSweepOutput out;
  MetaballSlabs::SwapArrays(mesh, params.mesh, out);
  bool built = false;
  if (slabCount > 1) {
    if (!update) MetaballSlabLayout::SplitEvenly(scratch.slabs, slabCount, countZ);
    // A slab reads the powers of slices z0 - 1 to z1 + 2.
    std::vector<MetaballSlab*>& stale = scratch.staleSlabs;
    stale.clear();
    for (MetaballSlab& slab : scratch.slabs)
      if (!update || (slab.z0 - 1 <= to && slab.z1 + 2 >= from)) stale.push_back(&slab);
    MetaballSlabs::Sweep<MetaballStoredField>(
        stale, threads, [&](MetaballSlab&) -> MetaballStoredField& { return scratch.stored; }, countX, countY, countZ,
        params);
    scratch.storedLayout = layout;
    built = MetaballSlabs::Splice(scratch.slabs, threads, params.mesh, update && joinedHere, out);
  }
  if (!built) {
    MetaballSurfaceSweep<MetaballStoredField> surface(scratch.stored, scratch.sweep, out, countX, countY, countZ,
                                                      params,
                                                      scratch.surfaceVertexHint + scratch.surfaceVertexHint / 8);
    surface.Run();
    out = surface.Finish();
  }
  scratch.surfaceVertexHint = out.positions.size();
  // Arrays a stored-field mesh does not have stay empty, as in a new mesh.
  mesh.MutableColors().clear();
  mesh.MutableBoneWeights().clear();
  MetaballSlabs::SwapArrays(mesh, params.mesh, out);
  if (changed) mesh.RecalculateBounds();
  mesh.MarkModified();
  scratch.extractedLayout = map;
  scratch.joinedVersion = mesh.version();
}

}  // namespace sg
