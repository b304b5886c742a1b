#pragma once
// The vertex and triangle passes shared by the cell mesher and the stored-field extraction: a
// vertex on every grid edge whose ends lie on both sides of the threshold (found from packed
// inside bits, each edge once), then every cube with mixed corners copies the triangles of its
// case. The passes run slice by slice right behind the field: slices z - 1 to z + 2 are all a
// vertex sweep of slice z reads, and the vertices of the edges of two slices are kept (one
// vertex start per sample; edge records, four entries per sample, once a vertex was refused),
// so that memory grows with a slice, not the grid. Vertices, triangles and
// their order are those of a sweep over whole-grid arrays (z, then y, then x, then axis;
// cubes z, y, x). The field they read is a FieldSource (below).
#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBitRows.h"
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballVertexBatch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace sg {

/// What the passes read of a field, slice by slice: the nudged powers (nx per row, row y at
/// y * nx) and the inside bits (wordsPerRow() words per row) of slice z, once ComputeSlice(z) has
/// run (called in increasing z, before the sweep reads slice z), and the position of every
/// sample. A source with kAttributes also gives colour sums (four floats per sample) and the
/// two strongest points (SampleBones per sample) of slice z, valid at the ends of crossing
/// edges, once ComputeSliceAttributes(z, onlyEdgesBelow) has run (after ComputeSlice(z + 1);
/// onlyEdgesBelow for the slice a slab only numbers).
template <class F>
concept FieldSource = requires(F& field, const F& kept, int x, int y, int z) {
  { F::kAttributes } -> std::convertible_to<bool>;
  { kept.wordsPerRow() } -> std::convertible_to<int>;
  { kept.Power(z) } -> std::convertible_to<const float*>;
  { kept.Bits(z) } -> std::convertible_to<const std::uint64_t*>;
  { kept.SamplePosition(x, y, z) } -> std::convertible_to<Vector3>;
  field.ComputeSlice(z);
}
&&(!F::kAttributes || requires(F & field, const F& kept, int z, bool onlyEdgesBelow) {
  field.ComputeSliceAttributes(z, onlyEdgesBelow);
  { kept.ColorSums(z) } -> std::convertible_to<const float*>;
  { kept.Bones(z) } -> std::convertible_to<const MetaballFieldSlices::SampleBones*>;
});

/// The case table reduced to what the triangle pass reads: entry count and segment numbers.
struct MetaballCaseTriangles {
  std::uint8_t count = 0;
  std::uint8_t segment[15] = {};
};
static_assert(sizeof(MetaballCaseTriangles) == 16);  // the vector pass reads a case whole

/// The 256 cases reduced; the case table must be built first.
const std::array<MetaballCaseTriangles, 256>& MetaballCompactCases();

/// Case numbers of the cubes at the set bits of mixed, lowest bit first, into out: bit c of a
/// cube's number is its bit in corner[c]. Uses the vector unit where allowed (same numbers).
void MetaballCaseNumbers(const std::uint64_t (&corner)[8], std::uint64_t mixed, std::uint8_t* out);

/// The cubes of a row whose corners are not all on one side, at the bits of word w: rows holds
/// the corner rows (y, z), (y + 1, z), (y, z + 1), (y + 1, z + 1); corner gets per corner c its
/// word, bit x for the cube at x. Only cubes at columnFirst to columnEnd - 2 when columnEnd >= 0.
inline std::uint64_t MetaballMixedCubes(const std::uint64_t* const (&rows)[4], int w, int words, int nx,
                                        int columnFirst, int columnEnd, std::uint64_t (&corner)[8]) {
  // Written out: the compiler keeps loops over the corners as loops.
  const bool last = w + 1 >= words;
  const auto next = [&](const std::uint64_t* row) { return (row[w] >> 1) | (last ? 0 : row[w + 1] << 63); };
  corner[0] = rows[0][w];
  corner[1] = next(rows[0]);
  corner[2] = rows[1][w];
  corner[3] = next(rows[1]);
  corner[4] = rows[2][w];
  corner[5] = next(rows[2]);
  corner[6] = rows[3][w];
  corner[7] = next(rows[3]);
  const std::uint64_t all =
      corner[0] & corner[1] & corner[2] & corner[3] & corner[4] & corner[5] & corner[6] & corner[7];
  const std::uint64_t any =
      corner[0] | corner[1] | corner[2] | corner[3] | corner[4] | corner[5] | corner[6] | corner[7];
  std::uint64_t mixed = any & ~all & BitRows::EdgeStartMask(w, nx);
  if (columnEnd >= 0) mixed &= BitRows::Columns(w, columnFirst, columnEnd - 2);
  return mixed;
}

/// The lists a build hands to its mesh.
struct MetaballSweepOutput {
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;        ///< with colour only
  std::vector<BoneWeight> weights;  ///< with skin only
  std::vector<std::uint32_t> triangles;
};

/// Buffers the passes keep between builds.
struct MetaballSweepBuffers {
  /// A grid edge whose ends lie on both sides of the threshold.
  struct EdgeCrossing {
    int x = 0, y = 0, axis = 0;
    std::int32_t vertex = -1;  ///< its vertex, or -1 when refused
  };

  /// Two slices of edge records (x, y, z edge and a pad per sample), written once a vertex was refused.
  std::vector<std::int32_t> edges;
  /// Two slices of vertex starts: per sample with crossing edges, the number of the first
  /// vertex on them times 8, plus 2 for each of its x and y edges that crosses and 1 for its x
  /// edge. The vertices of a slice are numbered row by row, sample by sample, x, y and z edge,
  /// so that these name every edge's vertex while none was refused.
  std::vector<std::uint32_t> vertexStarts;
  std::vector<EdgeCrossing> crossings;   ///< of the slice being swept
  std::vector<std::uint32_t> triangles;  ///< the triangle list, grown ahead of its length
  MetaballVertexBatch batch;

  /// Sizes the per-sample buffers for slices of nx x ny samples (kept when they fit already).
  void Ready(int nx, int ny) {
    const size_t slice = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    edges.resize(slice * 8);
    vertexStarts.resize(slice * 2);
  }
  /// The per-sample buffers are sized for slices of nx x ny samples.
  bool Fits(int nx, int ny) const {
    const size_t slice = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    return edges.size() == slice * 8 && vertexStarts.size() == slice * 2;
  }

  /// Bytes of heap scratch held (the object itself aside).
  std::size_t ByteCount() const {
    return edges.capacity() * sizeof(std::int32_t) + vertexStarts.capacity() * sizeof(std::uint32_t) +
           crossings.capacity() * sizeof(EdgeCrossing) + triangles.capacity() * sizeof(std::uint32_t);
  }
};

/// The vertex of the edge along axis a that starts at a sample whose vertex start is start.
inline std::uint32_t MetaballStartVertex(std::uint32_t start, int a) {
  return (start >> 3) + (a == 0 ? 0 : a == 1 ? start & 1 : (start >> 1) & 3);
}

/// What the triangle pass reads of one cube layer while every crossing edge has its vertex.
struct MetaballLayerStarts {
  const std::uint64_t* lower = nullptr;        ///< inside bits of the layer's lower slice
  const std::uint64_t* upper = nullptr;        ///< and of its upper one
  const std::uint32_t* lowerStarts = nullptr;  ///< vertex starts of the lower slice
  const std::uint32_t* upperStarts = nullptr;
  int nx = 0, words = 0;
  int rowFirst = 0, rowEnd = 0;         ///< cube rows rowFirst to rowEnd - 2
  int columnFirst = 0, columnEnd = -1;  ///< cubes at columnFirst to columnEnd - 2; -1: all
};

/// Appends the triangles of a layer's cubes to triangles from entry count on (growing the
/// list ahead of its length) and returns the new entry count; the vertices are named by the
/// vertex starts. Uses the vector unit where allowed (same entries).
size_t MetaballStitchLayer(const MetaballLayerStarts& layer, std::vector<std::uint32_t>& triangles, size_t count);

namespace sweep {

// Makes a list at least need long, growing it in steps within its capacity where possible
// (fewer, larger resizes than one per batch of vertices).
template <class T>
void Grow(std::vector<T>& v, size_t need) {
  if (v.size() >= need) return;
  v.resize(std::max(need, std::min(v.capacity(), v.size() + 4096)));
}

}  // namespace sweep

/// One build's vertex and triangle passes over a field source (see the top of this file).
template <FieldSource Field>
class MetaballSurfaceSweep {
 public:
  using Output = MetaballSweepOutput;

  /// The passes over an nx x ny x nz grid into out, whose lists are reserved for vertexHint
  /// vertices (their memory is kept); their entries past the vertices made are left as they were.
  /// params.mesh says which lists are made and the vertex budget.
  MetaballSurfaceSweep(Field& field, MetaballSweepBuffers& buffers, Output& out, int nx, int ny, int nz,
                       const MetaballVertexBatch::Params& params, size_t vertexHint)
      : _field(field),
        _buf(buffers),
        _out(out),
        _params(params),
        _nx(nx),
        _ny(ny),
        _nz(nz),
        _words(field.wordsPerRow()),
        _slice(static_cast<size_t>(nx) * static_cast<size_t>(ny)),
        _withColor(params.mesh.withColor),
        _withSkin(params.mesh.withSkin),
        _cap(params.mesh.vertexCap) {
    if (nx > 0 && ny > 0 && nz > 0) _buf.Ready(nx, ny);
    // Vertex starts hold vertex numbers below 2^29; a grid with room for more (far beyond
    // memory) reads edge records.
    _readRecords = 3 * static_cast<double>(_slice) * nz >= static_cast<double>(1u << 29);
    _buf.batch.count = 0;
    // Lists keep their length (Finish sets it): vertices overwrite the last build's instead of
    // growing the lists anew, which would write every entry twice.
    if (!_withColor) _out.colors.clear();
    if (!_withSkin) _out.weights.clear();
    _out.positions.reserve(vertexHint);
    _out.uvs.reserve(vertexHint);
    _out.normals.reserve(vertexHint);
    if (_withColor) _out.colors.reserve(vertexHint);
    if (_withSkin) _out.weights.reserve(vertexHint);
  }

  int vertexCount() const { return _count; }
  /// The vertex budget is spent: no later edge gets a vertex.
  bool capped() const { return _count >= _cap; }

  /// Runs the passes right behind the field: slice k is produced, then (with attributes) the
  /// colours and weights of slice k - 1, which need k's inside bits; then the edges of slice
  /// k - 2 get their vertices and the cubes of layer k - 3 their triangles. Once the vertex
  /// budget is spent, the slice after the last vertex marks its edges empty and the cubes that
  /// could still use earlier vertices are stitched; no later cube can.
  void Run();
  /// Runs the passes for one slab of a build split along z: the vertices of slices z0 to z1
  /// and the triangles of the cube layers z0 to z1 - 1. The vertices of slice z1 are those the
  /// next slab starts with, so that every index of the slab's triangles, offset by the
  /// vertices of the slabs below, names the vertex a whole-grid sweep gives it. The vertex
  /// budget is not applied; bone weights that are not valid are counted instead of logged
  /// (this may run off the main thread).
  /// With indexLast, the vertices of slice z1 are only numbered, not made, and slices past
  /// z1 + 1 are not read: the caller checks that the next slab made as many in its first slice.
  void RunSlab(int z0, int z1, bool indexLast = false);
  /// Hands out the build's lists: triangles only when there are at least four vertices, in
  /// reverse order for an inside-out surface.
  Output Finish();

  /// Vertices of a slab's own slices (before slice z1); all vertices otherwise.
  int ownedVertexCount() const { return _owned < 0 ? _count : _owned; }
  /// Vertices of a slab's first slice (RunSlab only).
  int firstSliceVertexCount() const { return _firstSlice; }
  /// Bone weights of the owned vertices that could not be made (RunSlab only).
  int invalidWeightCount() const { return _ownedInvalid < 0 ? _invalid : _ownedInvalid; }
  /// Triangle list entries made, kept in the buffers' triangles.
  size_t triangleEntryCount() const { return _triangleCount; }
  /// Limits SweepSlice to rows y0 to y1 - 1 and StitchLayer to the cube rows between them
  /// (y0 to y1 - 2), for a re-mesh of a window of rows.
  void Rows(int y0, int y1) {
    _rowFirst = y0;
    _rowEnd = y1;
  }
  /// Likewise limits the edges swept to those starting at x0 to x1 - 1, the cubes stitched to
  /// those whose lowest corners lie at x0 to x1 - 2.
  void Columns(int x0, int x1) {
    _columnFirst = x0;
    _columnEnd = x1;
  }

  /// Vertices on the grid edges that start in slice z. Needs the powers of slices z - 1 to
  /// z + 2 and the attributes of z and z + 1; after the vertex budget is spent, only marks
  /// the slice's crossing edges as without a vertex.
  /// With indexOnly, the crossing edges get their vertices' numbers only (no vertex is made).
  void SweepSlice(int z, bool indexOnly = false);
  /// Triangles of the cubes whose lowest corners lie in slice z (after SweepSlice(z + 1)).
  /// Triangles that would use an edge without a vertex are left out.
  void StitchLayer(int z);

 private:
  /// What the sweep of one slice reads: powers of slices z - 1 to z + 2, attributes of z, z + 1.
  struct SliceView {
    int z = 0;
    const float* power[4] = {};  ///< slices z - 1, z, z + 1, z + 2 (null outside the grid)
    const float* color[2] = {};  ///< colour sum records of slices z and z + 1
    const MetaballFieldSlices::SampleBones* bones[2] = {};
  };

  /// Vertices of the edges starting at the samples of slice z: four entries per sample, the
  /// x, y and z edge and a pad.
  std::int32_t* EdgeRecords(int z) { return _buf.edges.data() + static_cast<size_t>(z & 1) * _slice * 4; }
  /// Vertex starts of slice z.
  std::uint32_t* VertexStarts(int z) { return _buf.vertexStarts.data() + static_cast<size_t>(z & 1) * _slice; }
  /// Makes the edge records of slice z from its vertex starts unless the sweep wrote them (it
  /// does once a vertex was refused; before, the starts name every vertex).
  void ReadyRecords(int z);
  /// Vertices of crossings[0] to crossings[n - 1] (their vertex numbers, -1 where refused).
  void AddVertices(const SliceView& view, MetaballSweepBuffers::EdgeCrossing* crossings, size_t n);
  void Flush();

  Field& _field;
  MetaballSweepBuffers& _buf;
  Output& _out;
  const MetaballVertexBatch::Params _params;
  const int _nx, _ny, _nz, _words;
  const size_t _slice;
  const bool _withColor, _withSkin;
  const int _cap;
  int _count = 0;
  int _batchFirst = 0;  ///< index of the batch's first vertex
  size_t _triangleCount = 0;
  bool _readRecords = false;            ///< the triangle pass reads edge records (a vertex was refused, or a huge grid)
  bool _deferLog = false;               ///< count invalid bone weights instead of logging them
  int _invalid = 0;                     ///< invalid bone weights counted
  int _owned = -1, _ownedInvalid = -1;  ///< counts before a slab's last slice, -1 before it
  int _firstSlice = 0;                  ///< vertices of a slab's first slice
  int _recordsSlice[2] = {-1, -1};      ///< the slice whose edge records each slot holds, -1 for none
  int _rowFirst = 0, _rowEnd = -1;      ///< rows swept (see Rows); -1: up to the last
  int _columnFirst = 0, _columnEnd = -1;  ///< columns swept (see Columns); -1: up to the last
  MetaballFieldSlices::SampleBones _bones[MetaballVertexBatch::kCapacity] = {};  ///< of the batch's vertices
};

template <FieldSource Field>
void MetaballSurfaceSweep<Field>::AddVertices(const SliceView& view, MetaballSweepBuffers::EdgeCrossing* crossings,
                                              size_t n) {
  MetaballVertexBatch& b = _buf.batch;
  const size_t nx = static_cast<size_t>(_nx);
  const float t0 = _params.threshold;
  const float* const power[4] = {view.power[0], view.power[1], view.power[2], view.power[3]};
  // Central differences of the nudged powers (not divided by the spacing) exist off the
  // outer layer of samples: x and y from 1 to n - 2, and the slices z and z + 1 there or not.
  const unsigned xSpan = static_cast<unsigned>(_nx - 2), ySpan = static_cast<unsigned>(_ny - 2);
  const bool sliceInside[2] = {view.z >= 1 && view.z <= _nz - 2, view.z + 1 >= 1 && view.z + 1 <= _nz - 2};
  const auto differences = [&](int x, int y, int dz, size_t i, float* g, int l) __attribute__((always_inline)) {
    if (!sliceInside[dz] || static_cast<unsigned>(x - 1) >= xSpan || static_cast<unsigned>(y - 1) >= ySpan) {
      g[l] = g[l + MetaballVertexBatch::kCapacity] = g[l + 2 * MetaballVertexBatch::kCapacity] = 0.0f;
      return;
    }
    const float* p = power[1 + dz];
    g[l] = p[i + 1] - p[i - 1];
    g[l + MetaballVertexBatch::kCapacity] = p[i + nx] - p[i - nx];
    g[l + 2 * MetaballVertexBatch::kCapacity] = power[2 + dz][i] - power[dz][i];
  };
  size_t k = 0;
  while (k < n) {
    // Vertices until the batch is full or the budget spent, with no call in between.
    const size_t budget = _count < _cap ? static_cast<size_t>(_cap - _count) : 0;
    const size_t end = std::min(n, k + std::min(static_cast<size_t>(MetaballVertexBatch::kCapacity - b.count), budget));
    int l = b.count;
    std::int32_t vertex = _count;
    for (; k < end; ++k) {
      MetaballSweepBuffers::EdgeCrossing& c = crossings[k];
      const size_t i = static_cast<size_t>(c.y) * nx + static_cast<size_t>(c.x);
      const int dx = c.axis == 0, dy = c.axis == 1, dz = c.axis == 2;
      const size_t j = i + static_cast<size_t>(dx) + static_cast<size_t>(dy) * nx;
      const float pi = power[1][i];
      const float pj = power[1 + dz][j];
      // An edge whose product is not negative (both differences rounding to 0) is refused below.
      if (!((pi - t0) * (pj - t0) < 0.0f)) break;
      b.pi[l] = pi;
      b.pj[l] = pj;
      const Vector3 si = _field.SamplePosition(c.x, c.y, view.z);
      const Vector3 sj = _field.SamplePosition(c.x + dx, c.y + dy, view.z + dz);
      for (int a = 0; a < 3; ++a) {
        b.si[a][l] = si[a];
        b.sj[a][l] = sj[a];
      }
      differences(c.x, c.y, 0, i, b.gi[0], l);
      differences(c.x + dx, c.y + dy, dz, j, b.gj[0], l);
      if constexpr (Field::kAttributes) {
        // Both ends of an edge that crosses the threshold hold colour sums and bone weights.
        if (_withColor) {
          std::memcpy(b.ci[l], view.color[0] + 4 * i, sizeof(b.ci[l]));
          std::memcpy(b.cj[l], view.color[dz] + 4 * j, sizeof(b.cj[l]));
        }
        if (_withSkin) {
          // The bone weights of the sample with the greater power.
          _bones[l] = pi > pj ? view.bones[0][i] : view.bones[dz][j];
        }
      }
      c.vertex = vertex++;
      ++l;
    }
    b.count = l;
    _count = vertex;
    if (b.count == MetaballVertexBatch::kCapacity) Flush();
    if (k < n && (k < end || _count >= _cap)) {
      // Refused: by its product, or the budget is spent.
      crossings[k++].vertex = -1;
      _readRecords = true;
    }
  }
}

template <FieldSource Field>
void MetaballSurfaceSweep<Field>::Flush() {
  MetaballVertexBatch& b = _buf.batch;
  if (b.count == 0) return;
  b.Compute(_params);
  const size_t first = static_cast<size_t>(_batchFirst);
  const size_t n = static_cast<size_t>(b.count);
  sweep::Grow(_out.positions, first + n);
  sweep::Grow(_out.uvs, first + n);
  sweep::Grow(_out.normals, first + n);
  if (_withColor) sweep::Grow(_out.colors, first + n);
  b.Store(_out.positions.data() + first, _out.uvs.data() + first, _out.normals.data() + first,
          _withColor ? _out.colors.data() + first : nullptr);
  if (_withSkin) {
    sweep::Grow(_out.weights, first + n);
    for (size_t l = 0; l < n; ++l) {
      const MetaballFieldSlices::SampleBones& sb = _bones[l];
      const float w0 = sb.weight0, w1 = sb.weight1;
      const float sum = w0 + w1;
      BoneWeight& bw = _out.weights[first + l];
      bw = BoneWeight();
      if (sum <= 0.0f) {
        if (_deferLog)
          ++_invalid;
        else
          Debug::LogError("invalid boneweight");
      } else if (w0 > w1) {
        // The heavier bone comes first.
        bw.weight0 = w0 / sum;
        bw.boneIndex0 = sb.bone0;
        bw.weight1 = w1 / sum;
        bw.boneIndex1 = sb.bone1;
      } else {
        bw.weight0 = w1 / sum;
        bw.boneIndex0 = sb.bone1;
        bw.weight1 = w0 / sum;
        bw.boneIndex1 = sb.bone0;
      }
    }
  }
  _batchFirst = _count;
  b.count = 0;
}

template <FieldSource Field>
void MetaballSurfaceSweep<Field>::SweepSlice(int z, bool indexOnly) {
  SliceView view;
  view.z = z;
  for (int k = 0; k < 4; ++k) {
    const int sz = z - 1 + k;
    view.power[k] = sz >= 0 && sz < _nz ? _field.Power(sz) : nullptr;
  }
  if constexpr (Field::kAttributes) {
    for (int side = 0; side < 2; ++side) {
      const int sz = z + side;
      if (sz >= _nz) break;
      if (_withColor) view.color[side] = _field.ColorSums(sz);
      if (_withSkin) view.bones[side] = _field.Bones(sz);
    }
  }
  const std::uint64_t* bits = _field.Bits(z);
  const std::uint64_t* above = z + 1 < _nz ? _field.Bits(z + 1) : nullptr;
  std::uint32_t* starts = VertexStarts(z);
  _recordsSlice[z & 1] = -1;
  // First the slice's crossing edges in sweep order (y, x, axis), then their vertices: the
  // vertex loop then runs without the bit scan's branches in between.
  std::vector<MetaballSweepBuffers::EdgeCrossing>& crossings = _buf.crossings;
  MetaballSweepBuffers::EdgeCrossing* list = crossings.data();
  size_t n = 0;
  const std::uint32_t first = static_cast<std::uint32_t>(_count);
  const int words = _words, nx = _nx;
  const int rowEnd = _rowEnd < 0 ? _ny : _rowEnd;
  for (int y = _rowFirst; y < rowEnd; ++y) {
    const std::uint64_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(words);
    const std::uint64_t* rowY = y + 1 < _ny ? row + words : nullptr;
    const std::uint64_t* rowZ = above ? above + static_cast<size_t>(y) * static_cast<size_t>(words) : nullptr;
    for (int w = 0; w < words; ++w) {
      const std::uint64_t cur = row[w];
      const std::uint64_t crossX = (cur ^ BitRows::NextSample(row, w, words)) & BitRows::EdgeStartMask(w, nx);
      const std::uint64_t crossY = rowY ? cur ^ rowY[w] : 0, crossZ = rowZ ? cur ^ rowZ[w] : 0;
      std::uint64_t any = crossX | crossY | crossZ;
      if (_columnEnd >= 0) any &= BitRows::Columns(w, _columnFirst, _columnEnd - 1);
      if (!any) continue;
      if (crossings.size() < n + 3 * 64) {
        crossings.resize(std::max(n + 3 * 64, 2 * crossings.size()));
        list = crossings.data();
      }
      std::uint32_t* wordStarts =
          starts + static_cast<size_t>(y) * static_cast<size_t>(nx) + static_cast<size_t>(w) * 64;
      for (; any; any &= any - 1) {
        const int b = std::countr_zero(any);
        const int x = w * 64 + b;
        const std::uint32_t cx = (crossX >> b) & 1, cy = (crossY >> b) & 1, cz = (crossZ >> b) & 1;
        wordStarts[b] = (first + static_cast<std::uint32_t>(n)) << 3 | (cx + cy) << 1 | cx;
        // Each axis's entry lands after those of the axes before it that cross; an entry of an
        // axis that does not cross is overwritten or lies past the count.
        MetaballSweepBuffers::EdgeCrossing* at = list + n;
        at[0] = {x, y, 0, -1};
        at[cx] = {x, y, 1, -1};
        at[cx + cy] = {x, y, 2, -1};
        n += cx + cy + cz;
      }
    }
  }
  if (indexOnly) {
    // Numbered in order, as the vertex starts name them.
    _count += static_cast<int>(n);
    _batchFirst = _count;
    return;
  }
  AddVertices(view, crossings.data(), n);
  Flush();
  if (_readRecords) {
    std::int32_t* records = EdgeRecords(z);
    for (size_t k = 0; k < n; ++k) {
      const MetaballSweepBuffers::EdgeCrossing& c = crossings[k];
      const size_t i = static_cast<size_t>(c.y) * static_cast<size_t>(_nx) + static_cast<size_t>(c.x);
      records[4 * i + static_cast<size_t>(c.axis)] = c.vertex;
    }
    _recordsSlice[z & 1] = z;
  }
}

template <FieldSource Field>
void MetaballSurfaceSweep<Field>::ReadyRecords(int z) {
  if (_recordsSlice[z & 1] == z) return;
  _recordsSlice[z & 1] = z;
  std::int32_t* records = EdgeRecords(z);
  const std::uint32_t* starts = VertexStarts(z);
  const int rowEnd = _rowEnd < 0 ? _ny : _rowEnd;
  const int columnEnd = _columnEnd < 0 ? _nx : _columnEnd;
  // Every sample of the window: a start that no edge of this slice wrote is never read.
  for (int y = _rowFirst; y < rowEnd; ++y)
    for (int x = _columnFirst; x < columnEnd; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(_nx) + static_cast<size_t>(x);
      for (int a = 0; a < 3; ++a)
        records[4 * i + static_cast<size_t>(a)] = static_cast<std::int32_t>(MetaballStartVertex(starts[i], a));
    }
}

template <FieldSource Field>
void MetaballSurfaceSweep<Field>::StitchLayer(int z) {
  const int rowEnd = _rowEnd < 0 ? _ny : _rowEnd;
  if (!_readRecords) {
    // Every crossing edge has its vertex: the vertex starts name them all.
    const MetaballLayerStarts layer{.lower = _field.Bits(z),
                                    .upper = _field.Bits(z + 1),
                                    .lowerStarts = VertexStarts(z),
                                    .upperStarts = VertexStarts(z + 1),
                                    .nx = _nx,
                                    .words = _words,
                                    .rowFirst = _rowFirst,
                                    .rowEnd = rowEnd,
                                    .columnFirst = _columnFirst,
                                    .columnEnd = _columnEnd};
    _triangleCount = MetaballStitchLayer(layer, _buf.triangles, _triangleCount);
    return;
  }
  // Some edges may lack their vertex: read the edge records and leave out the triangles that
  // would use such an edge.
  ReadyRecords(z);
  ReadyRecords(z + 1);
  const std::array<MetaballCaseTriangles, 256>& cases = MetaballCompactCases();
  const std::uint64_t* lower = _field.Bits(z);
  const std::uint64_t* upper = _field.Bits(z + 1);
  const size_t words = static_cast<size_t>(_words);
  const size_t nx = static_cast<size_t>(_nx);
  std::vector<std::uint32_t>& triangles = _buf.triangles;
  // Segment s starts at the cube's corner offset by o1 on axis (a + 1) mod 3 and o2 on axis
  // (a + 2) mod 3; its vertices for the cube row y = 0 of this layer.
  const std::int32_t* segmentBase[12];
  for (int s = 0; s < 12; ++s) {
    const int a = s / 4;
    int offset[3] = {0, 0, 0};
    offset[(a + 1) % 3] = s % 2;
    offset[(a + 2) % 3] = (s / 2) % 2;
    segmentBase[s] = EdgeRecords(z + offset[2]) +
                     4 * (static_cast<size_t>(offset[1]) * nx + static_cast<size_t>(offset[0])) +
                     static_cast<size_t>(a);
  }
  for (int y = _rowFirst; y + 1 < rowEnd; ++y) {
    // Corner rows: (y, z), (y + 1, z), (y, z + 1), (y + 1, z + 1).
    const std::uint64_t* rows[4] = {lower + static_cast<size_t>(y) * words, lower + static_cast<size_t>(y + 1) * words,
                                    upper + static_cast<size_t>(y) * words, upper + static_cast<size_t>(y + 1) * words};
    const size_t rowOffset = static_cast<size_t>(y) * nx;
    for (int w = 0; w < _words; ++w) {
      std::uint64_t corner[8];
      std::uint64_t mixed = MetaballMixedCubes(rows, w, _words, _nx, _columnFirst, _columnEnd, corner);
      if (!mixed) continue;
      const size_t need = _triangleCount + 64 * 15;
      if (triangles.size() < need) triangles.resize(std::max(need, 2 * triangles.size()));
      std::uint32_t* out = triangles.data() + _triangleCount;
      std::uint8_t caseNumbers[64];
      MetaballCaseNumbers(corner, mixed, caseNumbers);
      for (int k = 0; mixed; ++k) {
        const int b = std::countr_zero(mixed);
        mixed &= mixed - 1;
        const size_t x = rowOffset + static_cast<size_t>(w) * 64 + static_cast<size_t>(b);
        const MetaballCaseTriangles& ct = cases[caseNumbers[k]];
        for (int l = 0; l < ct.count; l += 3) {
          const std::int32_t i0 = segmentBase[ct.segment[l]][4 * x];
          const std::int32_t i1 = segmentBase[ct.segment[l + 1]][4 * x];
          const std::int32_t i2 = segmentBase[ct.segment[l + 2]][4 * x];
          // An edge left without a vertex drops the triangles that would use it.
          if ((i0 | i1 | i2) < 0) continue;
          *out++ = static_cast<std::uint32_t>(i0);
          *out++ = static_cast<std::uint32_t>(i1);
          *out++ = static_cast<std::uint32_t>(i2);
        }
      }
      _triangleCount = static_cast<size_t>(out - triangles.data());
    }
  }
}

template <FieldSource Field>
void MetaballSurfaceSweep<Field>::Run() {
  if (_nx <= 0 || _ny <= 0 || _nz <= 0) return;
  int cappedSlice = -1;
  for (int k = 0; k < _nz + 2; ++k) {
    if (k < _nz && cappedSlice < 0) _field.ComputeSlice(k);
    if constexpr (Field::kAttributes) {
      if ((_withColor || _withSkin) && k >= 1 && k <= _nz && cappedSlice < 0) _field.ComputeSliceAttributes(k - 1);
    }
    const int v = k - 2;
    if (v >= 0 && v < _nz && (cappedSlice < 0 || v == cappedSlice + 1)) SweepSlice(v);
    const int layer = v - 1;
    if (layer >= 0 && layer <= _nz - 2) StitchLayer(layer);
    if (cappedSlice >= 0 && layer >= cappedSlice) break;
    if (cappedSlice < 0 && v >= 0 && capped()) cappedSlice = v;
  }
}

template <FieldSource Field>
void MetaballSurfaceSweep<Field>::RunSlab(int z0, int z1, bool indexLast) {
  if (_nx <= 0 || _ny <= 0 || _nz <= 0 || z0 >= z1) return;
  _deferLog = true;
  const int lastSweep = std::min(z1, _nz - 1);
  const int lastLayer = std::min(z1 - 1, _nz - 2);
  // Numbering slice z1 reads its bits and the next slice's; the vertices before it read
  // powers up to z1 + 1.
  const int lastComputed = std::min(indexLast ? z1 + 1 : lastSweep + 2, _nz - 1);
  const int lastAttributes = std::min(indexLast ? z1 : lastSweep + 1, _nz - 1);
  // The same order as Run, from the slice below the slab (its gradients need it).
  for (int k = std::max(z0 - 1, 0); k <= lastSweep + 3; ++k) {
    if (k <= lastComputed) _field.ComputeSlice(k);
    if constexpr (Field::kAttributes) {
      const int a = k - 1;
      // Of the slice only numbered, the sweep of the slice below reads the z edges' ends alone.
      if ((_withColor || _withSkin) && a >= z0 && a <= lastAttributes)
        _field.ComputeSliceAttributes(a, indexLast && a == z1);
    }
    const int v = k - 2;
    if (v >= z0 && v <= lastSweep) {
      if (v == z1) {
        _owned = _count;
        _ownedInvalid = _invalid;
      }
      SweepSlice(v, indexLast && v == z1);
      if (v == z0) _firstSlice = _count;
    }
    const int layer = v - 1;
    if (layer >= z0 && layer <= lastLayer) StitchLayer(layer);
    if (v >= lastSweep && layer >= lastLayer) break;
  }
}

template <FieldSource Field>
typename MetaballSurfaceSweep<Field>::Output MetaballSurfaceSweep<Field>::Finish() {
  const size_t n = static_cast<size_t>(_count);
  _out.positions.resize(n);
  _out.uvs.resize(n);
  _out.normals.resize(n);
  if (_withColor) _out.colors.resize(n);
  if (_withSkin) _out.weights.resize(n);
  // The list leaves the kept buffer at its exact size.
  const size_t indexCount = _count < 4 ? 0 : _triangleCount;
  const std::uint32_t* first = _buf.triangles.data();
  if (_params.mesh.bReverse) {
    _out.triangles.assign(std::reverse_iterator<const std::uint32_t*>(first + indexCount),
                          std::reverse_iterator<const std::uint32_t*>(first));
  } else {
    _out.triangles.assign(first, first + indexCount);
  }
  return std::move(_out);
}

}  // namespace sg
