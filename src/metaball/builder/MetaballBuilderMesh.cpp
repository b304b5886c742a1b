// Field sampling and mesh assembly: the points' fields are summed one z-slice at a time
// (MetaballFieldSlices), and a few slices behind, the vertices of the slice's crossing edges
// and the triangles of its cubes are made (MetaballSurfaceSweep). The scratch memory grows
// with one slice of the grid, not with the whole grid, and is kept for the next build.
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballSampleGrid.h"
#include "metaball/builder/MetaballSurfaceSweep.h"
#include "metaball/builder/MetaballVertexBatch.h"

#include <cmath>

namespace sg {

/// Buffers a builder keeps between builds.
struct MetaballBuildScratch {
  MetaballFieldSlices field;
  MetaballSurfaceSweep surface;
};

MetaballBuilder::MetaballBuilder() = default;
MetaballBuilder::~MetaballBuilder() = default;
MetaballBuilder::MetaballBuilder(MetaballBuilder&&) noexcept = default;
MetaballBuilder& MetaballBuilder::operator=(MetaballBuilder&&) noexcept = default;

std::size_t MetaballBuilder::ScratchByteCount() const {
  if (!_scratch) return 0;
  return sizeof(MetaballBuildScratch) + _scratch->field.ByteCount() + _scratch->surface.ByteCount();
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
  MetaballFieldSlices& field = _scratch->field;
  MetaballSurfaceSweep& surface = _scratch->surface;

  const MetaballSampleGrid grid = MetaballSampleGrid::Layout(center, extent, cellSize);
  const int nz = grid.n[2];
  MetaballVertexBatch::Params params;
  params.threshold = powerThreshold;
  params.uDir = uDir;
  params.vDir = vDir;
  params.uvOffset = uvOffset;
  params.bReverse = bReverse;
  params.withColor = withColor;
  if (grid.SampleCount() > 0) field.Begin(grid, points, powerThreshold, withColor, withSkin);
  surface.Begin(field, grid, params, withSkin, _maxVertexCount - 1);

  if (grid.SampleCount() > 0) {
    // Slice k is summed; then the colours and weights of slice k - 1 (which need k's inside
    // bits); then the edges of slice k - 2 get their vertices and the cubes of layer k - 3
    // their triangles. Once the vertex budget is spent, the slice after the last vertex marks
    // its edges empty and the cubes that could still use earlier vertices are stitched; no
    // later cube can.
    int cappedSlice = -1;
    for (int k = 0; k < nz + 2; ++k) {
      if (k < nz && cappedSlice < 0) field.Produce(k);
      if (k >= 1 && k <= nz && cappedSlice < 0) field.ProduceAttributes(k - 1);
      const int v = k - 2;
      if (v >= 0 && v < nz && (cappedSlice < 0 || v == cappedSlice + 1)) surface.SweepSlice(v);
      const int layer = v - 1;
      if (layer >= 0 && layer <= nz - 2) surface.StitchLayer(layer);
      if (cappedSlice >= 0 && layer >= cappedSlice) break;
      if (cappedSlice < 0 && v >= 0 && surface.capped()) cappedSlice = v;
    }
  }

  MetaballSurfaceSweep::Output out = surface.Finish(bReverse);
  // The mesh is written positions, texture coordinates, colours, normals, triangles, weights.
  mesh.vertices(std::move(out.positions));
  mesh.uv(std::move(out.uvs));
  if (withColor) mesh.colors(std::move(out.colors));
  mesh.normals(std::move(out.normals));
  mesh.triangles(std::move(out.triangles));
  if (withSkin) mesh.boneWeights(std::move(out.weights));
}

}  // namespace sg
