#pragma once
// Vertices and triangles of a metaball build, swept slice by slice over the field slices: a
// vertex on every grid edge whose ends lie on both sides of the threshold (found from packed
// inside bits, each edge once), then the triangles of every cube with mixed corners, copied
// from its case. The vertex of each edge of two slices is kept, four entries per sample, so
// that memory grows with a slice, not the grid; vertices, triangles and their order are those
// of a sweep over whole-grid arrays (z, then y, then x, then axis; cubes z, y, x).
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballSampleGrid.h"
#include "metaball/builder/MetaballVertexBatch.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sg {

/// The vertex sweep and cube stitching of one build at a time; keeps its buffers between builds.
class MetaballSurfaceSweep {
 public:
  /// The lists a build hands to its mesh.
  struct Output {
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;        ///< with colour only
    std::vector<BoneWeight> weights;  ///< with skin only
    std::vector<std::uint32_t> triangles;
  };

  /// Starts a build over field (already begun for grid); at most vertexCap vertices are made.
  void Begin(const MetaballFieldSlices& field, const MetaballSampleGrid& grid,
             const MetaballVertexBatch::Params& params, bool withSkin, int vertexCap);
  /// Vertices on the grid edges that start in slice z. Needs the powers of slices z - 1 to
  /// z + 2 and the attributes of z and z + 1; after the vertex budget is spent, only marks
  /// the slice's crossing edges as without a vertex.
  void SweepSlice(int z);
  /// Triangles of the cubes whose lowest corners lie in slice z (after SweepSlice(z + 1)).
  /// Triangles that would use an edge without a vertex are left out.
  void StitchLayer(int z);

  int vertexCount() const { return _count; }
  /// The vertex budget is spent: no later edge gets a vertex.
  bool capped() const { return _count >= _cap; }
  /// Hands out the build's lists: triangles only when there are at least four vertices, in
  /// reverse order for an inside-out surface.
  Output Finish(bool bReverse);

  /// Bytes of heap scratch held between builds (the object itself aside).
  std::size_t ByteCount() const;

 private:
  /// What the sweep of one slice reads: powers of slices z - 1 to z + 2, attributes of z, z + 1.
  struct SliceView {
    int z = 0;
    const float* power[4] = {};  ///< slices z - 1, z, z + 1, z + 2 (null outside the grid)
    const float* color[2] = {};  ///< colour sum records of slices z and z + 1
    const MetaballFieldSlices::SampleBones* bones[2] = {};
  };
  /// A grid edge whose ends lie on both sides of the threshold.
  struct EdgeCrossing {
    int x = 0, y = 0, axis = 0;
  };

  /// Vertices of the edges starting at the samples of slice z: four entries per sample, the
  /// x, y and z edge and a pad.
  std::int32_t* EdgeRecords(int z) { return _edges.data() + static_cast<size_t>(z & 1) * _slice * 4; }
  void Differences(const SliceView& view, int x, int y, int dz, size_t i, float* out, int lane) const;
  void AddVertex(const SliceView& view, int axis, int x, int y, std::int32_t& slot);
  void Flush();

  // Kept between builds.
  std::vector<std::int32_t> _edges;       ///< two slices of edge records
  std::vector<EdgeCrossing> _crossings;   ///< of the slice being swept
  std::vector<std::uint32_t> _triangles;  ///< the triangle list, grown ahead of its length
  MetaballVertexBatch _batch;
  /// Per case, its 16 entries' edge records as offsets from the cube's segment 0 record, for
  /// a lower slice in edge slot 0 and in slot 1; made once per build.
  std::array<std::vector<std::int32_t>, 2> _caseOffsets{std::vector<std::int32_t>(256 * 16),
                                                        std::vector<std::int32_t>(256 * 16)};
  bool _caseOffsetsReady[2] = {false, false};
  MetaballFieldSlices::SampleBones _bones[MetaballVertexBatch::kCapacity] = {};  ///< of the batch's vertices
  size_t _vertexHint = 0;  ///< vertices of the last build, to size the next one's lists

  // The build in hand.
  const MetaballFieldSlices* _field = nullptr;
  MetaballVertexBatch::Params _params;
  Output _out;
  int _nx = 0, _ny = 0, _nz = 0, _words = 0;
  size_t _slice = 0;
  bool _withSkin = false;
  int _cap = 0;
  int _count = 0;
  int _batchFirst = 0;  ///< index of the batch's first vertex
  size_t _triangleCount = 0;
  bool _refused = false;  ///< some edge whose ends differ got no vertex
};

}  // namespace sg
