// Surface extraction from a stored field: the caller's powers are nudged and marked in one
// pass, then the vertex and triangle passes of the cell mesher run over them in place. Per
// call it keeps one inside bit per sample and two slices of the edge-vertex table.
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuildScratch.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballSlabs.h"
#include "metaball/builder/MetaballSurfaceSweep.h"

namespace sg {

std::shared_ptr<Mesh> MetaballBuilder::CreateImplicitSurfaceMesh(int countX, int countY, int countZ,
                                                                 std::span<const Vector3> positionMap,
                                                                 std::span<float> powerMap, bool bReverse,
                                                                 float threshold, const Vector3& uDir,
                                                                 const Vector3& vDir, const Vector3& uvOffset) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
  if (!_scratch) _scratch = std::make_unique<MetaballBuildScratch>();
  MetaballBuildScratch& scratch = *_scratch;
  auto mesh = std::make_shared<Mesh>();

  const bool sampled = countX > 0 && countY > 0 && countZ > 0;
  const std::size_t count =
      sampled ? static_cast<std::size_t>(countX) * static_cast<std::size_t>(countY) * static_cast<std::size_t>(countZ)
              : 0;
  if (!sampled || positionMap.size() < count || powerMap.size() < count) return mesh;

  const int threads = MetaballSlabs::ThreadsFor(_threadCount);
  const int slabCount = MetaballSlabs::SlabCountFor(threads, countX, countY, countZ);
  scratch.stored.Begin(countX, countY, countZ, positionMap.data(), powerMap.data());
  // Nudging and marking is row by row, so slabs of slices can share it out.
  MetaballSlabs::ForEach(threads, slabCount, [&](int k) {
    scratch.stored.Mark(countZ * k / slabCount, countZ * (k + 1) / slabCount, threshold);
  });
  MetaballVertexBatch::Params params;
  params.threshold = threshold;
  params.uDir = uDir;
  params.vDir = vDir;
  params.uvOffset = uvOffset;
  params.bReverse = bReverse;
  MetaballSweepOutput out;
  bool built = false;
  if (slabCount > 1) {
    MetaballSlabs::Lay(scratch.slabs, slabCount, countZ);
    MetaballSlabs::Sweep<MetaballStoredField>(
        scratch.slabs, threads, [&](MetaballSlab&) -> MetaballStoredField& { return scratch.stored; }, countX, countY,
        countZ, params, false);
    built = MetaballSlabs::Splice(scratch.slabs, threads, false, false, bReverse, _maxVertexCount - 1, out);
  }
  if (!built) {
    MetaballSurfaceSweep<MetaballStoredField> surface(scratch.stored, scratch.sweep, out, countX, countY, countZ,
                                                      params, false, _maxVertexCount - 1,
                                                      scratch.surfaceVertexHint + scratch.surfaceVertexHint / 8);
    surface.Run();
    out = surface.Finish();
  }
  scratch.surfaceVertexHint = out.positions.size();

  mesh->vertices(std::move(out.positions));
  mesh->uv(std::move(out.uvs));
  mesh->normals(std::move(out.normals));
  mesh->triangles(std::move(out.triangles));
  return mesh;
}

}  // namespace sg
