// Field sampling and mesh assembly: the points' fields are summed one z-slice at a time and
// the shared passes (MetaballSurfaceSweep.h) place the vertices and stitch the cubes right
// behind the summing. Slices z - 1 to z + 2 are all a vertex sweep of slice z needs, so the
// scratch memory grows with one slice of the grid, not with the whole grid; vertices,
// triangles and their order are those of a sweep over whole-grid arrays.
#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballBuildScratch.h"
#include "metaball/builder/MetaballSampleGrid.h"
#include "metaball/builder/MetaballSurfaceSweep.h"

#include <cmath>

namespace sg {

MetaballBuilder::MetaballBuilder() = default;
MetaballBuilder::~MetaballBuilder() = default;
MetaballBuilder::MetaballBuilder(MetaballBuilder&&) noexcept = default;
MetaballBuilder& MetaballBuilder::operator=(MetaballBuilder&&) noexcept = default;

std::size_t MetaballBuilder::ScratchByteCount() const {
  if (!_scratch) return 0;
  return _scratch->field.ByteCount() + _scratch->stored.ByteCount() +
         _scratch->edges.capacity() * sizeof(std::int32_t);
}

float MetaballBuilder::CalcPower(const Vector3& relativePos, float radius, float density) {
  const float d = std::sqrt(relativePos.x * relativePos.x + relativePos.y * relativePos.y +
                            relativePos.z * relativePos.z) /
                  radius;
  if (d > 1.0f) return 0.0f;
  float t = 1.0f - d;
  t = t * t;
  // NaN (a point of radius 0) yields 0.
  return (t > 0.0f ? t : 0.0f) * density;
}

void MetaballBuilder::BuildMetaballMesh(Mesh& mesh, const Vector3& center, const Vector3& extent, float cellSize,
                                        std::span<const MetaballPointInfo> points, float powerThreshold,
                                        bool bReverse, const Vector3& uDir, const Vector3& vDir,
                                        const Vector3& uvOffset, bool withSkin, bool withColor) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
  if (!_scratch) _scratch = std::make_unique<MetaballBuildScratch>();
  MetaballBuildScratch& scratch = *_scratch;

  const MetaballSampleGrid grid = MetaballSampleGrid::Layout(center, extent, cellSize);
  const bool sampled = grid.SampleCount() > 0;
  if (sampled) scratch.field.Begin(grid, points, powerThreshold, withColor, withSkin);
  MetaballVertexBatch::Params params;
  params.threshold = powerThreshold;
  params.uDir = uDir;
  params.vDir = vDir;
  params.uvOffset = uvOffset;
  params.bReverse = bReverse;
  params.withColor = withColor;
  MetaballSurfaceSweep<MetaballFieldSlices> surface(scratch.field, scratch.edges, scratch.triangles, scratch.batch,
                                                    sampled ? grid.n[0] : 0, sampled ? grid.n[1] : 0,
                                                    sampled ? grid.n[2] : 0, params, withSkin, _maxVertexCount - 1);
  // Size the lists like the last build's (a blob rebuilt every frame changes little).
  const size_t vertexHint = scratch.vertexHint + scratch.vertexHint / 8;
  surface.positions.reserve(vertexHint);
  surface.uvs.reserve(vertexHint);
  surface.normals.reserve(vertexHint);
  if (withColor) surface.colors.reserve(vertexHint);
  if (withSkin) surface.weights.reserve(vertexHint);
  surface.Run();
  std::vector<std::uint32_t> triangles = surface.Triangles();
  scratch.vertexHint = static_cast<size_t>(surface.vertexCount());

  mesh.vertices(std::move(surface.positions));
  mesh.uv(std::move(surface.uvs));
  if (withColor) mesh.colors(std::move(surface.colors));
  mesh.normals(std::move(surface.normals));
  mesh.triangles(std::move(triangles));
  if (withSkin) mesh.boneWeights(std::move(surface.weights));
}

}  // namespace sg
