#pragma once
// The vertex and triangle passes shared by the cell mesher and the stored-field extraction: a
// vertex on every grid edge whose ends lie on both sides of the threshold (found from packed
// inside bits, computed once per edge), then every cube with mixed corners copies the
// triangles of its case. The passes run slice by slice right behind the field: slices z - 1
// to z + 2 are all a vertex sweep of slice z reads, and two slices of the edge-vertex table
// are kept.
//
// A field source provides, for the slices the sweep reads:
//   int wordsPerRow(); const float* Power(z) (nx per row); const std::uint64_t* Bits(z);
//   Vector3 SamplePosition(x, y, z); void Produce(z) (called in increasing z before the sweep
//   reads slice z); and kAttributes, which enables AttributeRows(z), ColorSum(z, c),
//   Weight(z, k) and Bone(z, k) for colours and skin weights.
#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballVertexBatch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define SG_STITCH_AVX2 1
#endif

namespace sg {

/// The case table reduced to what the triangle pass reads: entry count and segment numbers,
/// the latter also as lane selectors for a permute of the cube's twelve edge vertices (the low
/// three bits pick a lane, the sign bit picks vertices 8 to 11 over 0 to 7).
struct MetaballCaseTriangles {
  alignas(32) std::int32_t lanes[16] = {};
  std::uint8_t count = 0;
  std::uint8_t segment[15] = {};
};

/// The 256 cases reduced; the case table must be built first.
const std::array<MetaballCaseTriangles, 256>& MetaballCompactCases();

#if defined(SG_STITCH_AVX2)
/// True when the processor runs AVX2.
bool MetaballCpuHasAvx2();
/// Writes the case's list of vertex indices (16 lanes, of which count are meaningful).
void MetaballEmitCaseAvx2(const MetaballCaseTriangles& ct, const std::int32_t* vertex, std::uint32_t* out);
#endif

namespace sweep {

// Bits x of a 64-sample word that start an x edge (x <= nx - 2).
inline std::uint64_t EdgeStartMask(int word, int nx) {
  const int first = word * 64;
  const int last = nx - 2;
  if (last < first) return 0;
  if (last - first >= 63) return ~std::uint64_t{0};
  return (std::uint64_t{1} << (last - first + 1)) - 1;
}

// The word of a row shifted so that bit x holds sample x + 1.
inline std::uint64_t NextSample(const std::uint64_t* row, int word, int words) {
  const std::uint64_t carry = word + 1 < words ? row[word + 1] << 63 : 0;
  return (row[word] >> 1) | carry;
}

}  // namespace sweep

/// One build's vertex and triangle passes over a field source (see the top of this file).
template <class Field>
class MetaballSurfaceSweep {
 public:
  /// The passes over an nx x ny x nz grid; edges, triangles and batch are scratch buffers.
  MetaballSurfaceSweep(Field& field, std::vector<std::int32_t>& edges, std::vector<std::uint32_t>& triangles,
                       MetaballVertexBatch& batch, int nx, int ny, int nz, const MetaballVertexBatch::Params& params,
                       bool withSkin, int vertexCap)
      : _field(field),
        _edges(edges),
        _triangles(triangles),
        _batch(batch),
        _params(params),
        _nx(nx),
        _ny(ny),
        _nz(nz),
        _words(field.wordsPerRow()),
        _slice(static_cast<size_t>(nx) * static_cast<size_t>(ny)),
        _withSkin(withSkin),
        _cap(vertexCap) {
    if (nx > 0 && ny > 0 && nz > 0) _edges.resize(_slice * 6);
  }

  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
  std::vector<BoneWeight> weights;

  int vertexCount() const { return _count; }
  /// The triangle list: the first triangleCount() entries of the buffer given at construction.
  size_t triangleCount() const { return _triangleCount; }
  bool capped() const { return _count >= _cap; }

  /// Runs the passes right behind the field: slice k is produced, then the edges of slice
  /// k - 2 get their vertices, then the cubes of layer k - 3 their triangles. Once the vertex
  /// budget is spent, the slice after the last vertex marks its edges empty and the cubes that
  /// could still use earlier vertices are stitched; no later cube can.
  void Run();
  /// The triangle list: empty with fewer than 4 vertices, reversed for an inside-out surface.
  std::vector<std::uint32_t> Triangles() const;

  /// Vertices on the grid edges that start in slice z (z, then y, then x, then axis order).
  void SweepSlice(int z);
  /// Triangles of the cubes whose lowest corners lie in slice z.
  void StitchLayer(int z);

 private:
  /// What the sweep of one slice reads: powers of slices z - 1 to z + 2, attributes of z, z + 1.
  struct SliceView {
    int z = 0;
    const float* power[4] = {};  ///< slices z - 1, z, z + 1, z + 2 (null outside the grid)
    const float* color[2][4] = {};
    const float* weight[2][2] = {};
    const std::int32_t* bone[2][2] = {};
    const MetaballFieldSlices::RowRange* attributeRows[2] = {};  ///< where slices z, z + 1 hold attributes
  };

  std::int32_t* EdgePlane(int z, int axis) {
    return _edges.data() + (static_cast<size_t>(z & 1) * 3 + static_cast<size_t>(axis)) * _slice;
  }
  void Differences(const SliceView& view, int x, int y, int dz, size_t i, float* out, int lane) const;
  void AddVertex(const SliceView& view, int axis, int x, int y, std::int32_t& slot);
  void Flush();

  Field& _field;
  std::vector<std::int32_t>& _edges;
  std::vector<std::uint32_t>& _triangles;
  MetaballVertexBatch& _batch;
  const MetaballVertexBatch::Params _params;
  const int _nx, _ny, _nz, _words;
  const size_t _slice;
  const bool _withSkin;
  const int _cap;
  int _count = 0;
  size_t _triangleCount = 0;
  bool _refused = false;  ///< some edge whose ends differ got no vertex
  int _batchFirst = 0;    ///< index of the batch's first vertex
  /// Bone weights of the stronger sample of each batched vertex.
  float _w[2][MetaballVertexBatch::kCapacity] = {};
  std::int32_t _b[2][MetaballVertexBatch::kCapacity] = {};
};

// Central differences of the nudged powers at sample (x, y, z + dz), not divided by the
// spacing; the outer layer of samples has none.
template <class Field>
void MetaballSurfaceSweep<Field>::Differences(const SliceView& view, int x, int y, int dz, size_t i, float* out,
                                              int lane) const {
  const int z = view.z + dz;
  float* gx = out;
  float* gy = out + MetaballVertexBatch::kCapacity;
  float* gz = out + 2 * MetaballVertexBatch::kCapacity;
  if (x < 1 || y < 1 || z < 1 || x > _nx - 2 || y > _ny - 2 || z > _nz - 2) {
    gx[lane] = gy[lane] = gz[lane] = 0.0f;
    return;
  }
  const size_t nx = static_cast<size_t>(_nx);
  const float* p = view.power[1 + dz];
  gx[lane] = p[i + 1] - p[i - 1];
  gy[lane] = p[i + nx] - p[i - nx];
  gz[lane] = view.power[2 + dz][i] - view.power[dz][i];
}

template <class Field>
void MetaballSurfaceSweep<Field>::AddVertex(const SliceView& view, int axis, int x, int y, std::int32_t& slot) {
  if (_count >= _cap) {
    slot = -1;
    _refused = true;
    return;
  }
  const size_t nx = static_cast<size_t>(_nx);
  const size_t i = static_cast<size_t>(y) * nx + static_cast<size_t>(x);
  const int dx = axis == 0, dy = axis == 1, dz = axis == 2;
  const size_t j = i + static_cast<size_t>(dx) + static_cast<size_t>(dy) * nx;
  const float t0 = _params.threshold;
  const float pi = view.power[1][i];
  const float pj = view.power[1 + dz][j];
  if (!((pi - t0) * (pj - t0) < 0.0f)) {
    slot = -1;
    _refused = true;
    return;
  }
  MetaballVertexBatch& b = _batch;
  const int l = b.count++;
  b.pi[l] = pi;
  b.pj[l] = pj;
  const Vector3 si = _field.SamplePosition(x, y, view.z);
  const Vector3 sj = _field.SamplePosition(x + dx, y + dy, view.z + dz);
  for (int a = 0; a < 3; ++a) {
    b.si[a][l] = si[a];
    b.sj[a][l] = sj[a];
  }
  Differences(view, x, y, 0, i, b.gi[0], l);
  Differences(view, x + dx, y + dy, dz, j, b.gj[0], l);
  if constexpr (Field::kAttributes) {
    // Colour sums and bone weights are 0 where no point reached.
    const bool hasI = view.attributeRows[0] && view.attributeRows[0][y].Contains(x);
    const bool hasJ = view.attributeRows[dz] && view.attributeRows[dz][y + dy].Contains(x + dx);
    if (_params.withColor) {
      for (int c = 0; c < 4; ++c) {
        b.ci[c][l] = hasI ? view.color[0][c][i] : 0.0f;
        b.cj[c][l] = hasJ ? view.color[dz][c][j] : 0.0f;
      }
    }
    if (_withSkin) {
      // The bone weights of the sample with the greater power.
      const bool fromI = pi > pj;
      const int side = fromI ? 0 : dz;
      const size_t s = fromI ? i : j;
      const bool has = fromI ? hasI : hasJ;
      for (int k = 0; k < 2; ++k) {
        _w[k][l] = has ? view.weight[side][k][s] : 0.0f;
        _b[k][l] = has ? view.bone[side][k][s] : 0;
      }
    }
  }
  slot = _count++;
  if (b.count == MetaballVertexBatch::kCapacity) Flush();
}

template <class Field>
void MetaballSurfaceSweep<Field>::Flush() {
  MetaballVertexBatch& b = _batch;
  if (b.count == 0) return;
  b.Compute(_params);
  const size_t first = static_cast<size_t>(_batchFirst);
  const size_t n = static_cast<size_t>(b.count);
  positions.resize(first + n);
  uvs.resize(first + n);
  normals.resize(first + n);
  for (size_t l = 0; l < n; ++l) {
    positions[first + l] = Vector3(b.position[0][l], b.position[1][l], b.position[2][l]);
    uvs[first + l] = Vector2(b.uv[0][l], b.uv[1][l]);
    normals[first + l] = Vector3(b.normal[0][l], b.normal[1][l], b.normal[2][l]);
  }
  if (_params.withColor) {
    colors.resize(first + n);
    for (size_t l = 0; l < n; ++l)
      colors[first + l] = Color(b.color[0][l], b.color[1][l], b.color[2][l], b.color[3][l]);
  }
  if (_withSkin) {
    weights.resize(first + n);
    for (size_t l = 0; l < n; ++l) {
      const float w0 = _w[0][l], w1 = _w[1][l];
      const float sum = w0 + w1;
      BoneWeight& bw = weights[first + l];
      bw = BoneWeight();
      if (sum <= 0.0f) {
        Debug::LogError("invalid boneweight");
      } else if (w0 > w1) {
        // The heavier bone comes first.
        bw.weight0 = w0 / sum;
        bw.boneIndex0 = _b[0][l];
        bw.weight1 = w1 / sum;
        bw.boneIndex1 = _b[1][l];
      } else {
        bw.weight0 = w1 / sum;
        bw.boneIndex0 = _b[1][l];
        bw.weight1 = w0 / sum;
        bw.boneIndex1 = _b[0][l];
      }
    }
  }
  _batchFirst = _count;
  b.count = 0;
}

template <class Field>
void MetaballSurfaceSweep<Field>::SweepSlice(int z) {
  SliceView view;
  view.z = z;
  for (int k = 0; k < 4; ++k) {
    const int sz = z - 1 + k;
    view.power[k] = sz >= 0 && sz < _nz && sz <= z + 2 ? _field.Power(sz) : nullptr;
  }
  if constexpr (Field::kAttributes) {
    for (int side = 0; side < 2; ++side) {
      const int sz = z + side;
      if (sz >= _nz) break;
      if (_params.withColor)
        for (int c = 0; c < 4; ++c) view.color[side][c] = _field.ColorSum(sz, c);
      if (_withSkin) {
        for (int k = 0; k < 2; ++k) {
          view.weight[side][k] = _field.Weight(sz, k);
          view.bone[side][k] = _field.Bone(sz, k);
        }
      }
      if (_params.withColor || _withSkin) view.attributeRows[side] = _field.AttributeRows(sz);
    }
  }
  const std::uint64_t* bits = _field.Bits(z);
  const std::uint64_t* above = z + 1 < _nz ? _field.Bits(z + 1) : nullptr;
  std::int32_t* planes[3] = {EdgePlane(z, 0), EdgePlane(z, 1), EdgePlane(z, 2)};
  const size_t words = static_cast<size_t>(_words);
  for (int y = 0; y < _ny; ++y) {
    const std::uint64_t* row = bits + static_cast<size_t>(y) * words;
    const std::uint64_t* rowY = y + 1 < _ny ? row + words : nullptr;
    const std::uint64_t* rowZ = above ? above + static_cast<size_t>(y) * words : nullptr;
    const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(_nx);
    for (int w = 0; w < _words; ++w) {
      const std::uint64_t cur = row[w];
      const std::uint64_t crossing[3] = {(cur ^ sweep::NextSample(row, w, _words)) & sweep::EdgeStartMask(w, _nx),
                                         rowY ? cur ^ rowY[w] : 0, rowZ ? cur ^ rowZ[w] : 0};
      std::uint64_t any = crossing[0] | crossing[1] | crossing[2];
      while (any) {
        const int b = std::countr_zero(any);
        any &= any - 1;
        const int x = w * 64 + b;
        for (int a = 0; a < 3; ++a) {
          if ((crossing[a] >> b) & 1) AddVertex(view, a, x, y, planes[a][rowStart + static_cast<size_t>(x)]);
        }
      }
    }
  }
  Flush();
}

template <class Field>
void MetaballSurfaceSweep<Field>::StitchLayer(int z) {
  const std::array<MetaballCaseTriangles, 256>& cases = MetaballCompactCases();
  const std::uint64_t* lower = _field.Bits(z);
  const std::uint64_t* upper = _field.Bits(z + 1);
  const size_t words = static_cast<size_t>(_words);
  const size_t nx = static_cast<size_t>(_nx);
#if defined(SG_STITCH_AVX2)
  const bool vector = MetaballCpuHasAvx2();
#endif
  // An edge may lack its vertex only once a vertex was refused (budget or a product that is
  // not negative); until then every named edge has one and cubes copy their lists unchecked.
  const bool check = _refused;
  // Segment s starts at the cube's corner offset by o1 on axis (a + 1) mod 3 and o2 on axis
  // (a + 2) mod 3; its vertices for the cube row y = 0 of this layer.
  const std::int32_t* segmentBase[12];
  for (int s = 0; s < 12; ++s) {
    const int a = s / 4;
    int offset[3] = {0, 0, 0};
    offset[(a + 1) % 3] = s % 2;
    offset[(a + 2) % 3] = (s / 2) % 2;
    segmentBase[s] = EdgePlane(z + offset[2], a) + static_cast<size_t>(offset[1]) * nx + static_cast<size_t>(offset[0]);
  }
  alignas(32) std::int32_t vertex[16] = {};
  for (int y = 0; y + 1 < _ny; ++y) {
    // Corner rows: (y, z), (y + 1, z), (y, z + 1), (y + 1, z + 1).
    const std::uint64_t* rows[4] = {lower + static_cast<size_t>(y) * words, lower + static_cast<size_t>(y + 1) * words,
                                    upper + static_cast<size_t>(y) * words, upper + static_cast<size_t>(y + 1) * words};
    const size_t rowOffset = static_cast<size_t>(y) * nx;
    for (int w = 0; w < _words; ++w) {
      std::uint64_t corner[8];
      for (int r = 0; r < 4; ++r) {
        corner[2 * r] = rows[r][w];
        corner[2 * r + 1] = sweep::NextSample(rows[r], w, _words);
      }
      std::uint64_t all = corner[0], any = corner[0];
      for (int c = 1; c < 8; ++c) {
        all &= corner[c];
        any |= corner[c];
      }
      std::uint64_t mixed = any & ~all & sweep::EdgeStartMask(w, _nx);
      if (!mixed) continue;
      // Room for every mixed cube's full list plus the lanes a vector store writes past it.
      const size_t need = _triangleCount + static_cast<size_t>(std::popcount(mixed)) * 15 + 16;
      if (_triangles.size() < need) _triangles.resize(std::max(need, 2 * _triangles.size()));
      std::uint32_t* out = _triangles.data() + _triangleCount;
      while (mixed) {
        const int b = std::countr_zero(mixed);
        mixed &= mixed - 1;
        const size_t x = rowOffset + static_cast<size_t>(w) * 64 + static_cast<size_t>(b);
        unsigned caseNumber = 0;
        for (int c = 0; c < 8; ++c) caseNumber |= static_cast<unsigned>((corner[c] >> b) & 1) << c;
        const MetaballCaseTriangles& ct = cases[caseNumber];
        for (int s = 0; s < 12; ++s) vertex[s] = segmentBase[s][x];
        if (check) {
          for (int l = 0; l < ct.count; l += 3) {
            const std::int32_t i0 = vertex[ct.segment[l]], i1 = vertex[ct.segment[l + 1]],
                               i2 = vertex[ct.segment[l + 2]];
            // An edge left without a vertex drops the triangles that would use it.
            if ((i0 | i1 | i2) < 0) continue;
            *out++ = static_cast<std::uint32_t>(i0);
            *out++ = static_cast<std::uint32_t>(i1);
            *out++ = static_cast<std::uint32_t>(i2);
          }
          continue;
        }
#if defined(SG_STITCH_AVX2)
        if (vector) {
          MetaballEmitCaseAvx2(ct, vertex, out);
          out += ct.count;
          continue;
        }
#endif
        for (int l = 0; l < ct.count; ++l) out[l] = static_cast<std::uint32_t>(vertex[ct.segment[l]]);
        out += ct.count;
      }
      _triangleCount = static_cast<size_t>(out - _triangles.data());
    }
  }
}

template <class Field>
void MetaballSurfaceSweep<Field>::Run() {
  if (_nx <= 0 || _ny <= 0 || _nz <= 0) return;
  int cappedSlice = -1;
  for (int k = 0; k < _nz + 2; ++k) {
    if (k < _nz && cappedSlice < 0) _field.Produce(k);
    const int v = k - 2;
    if (v >= 0 && v < _nz && (cappedSlice < 0 || v == cappedSlice + 1)) SweepSlice(v);
    const int layer = v - 1;
    if (layer >= 0 && layer <= _nz - 2) StitchLayer(layer);
    if (cappedSlice >= 0 && layer >= cappedSlice) break;
    if (cappedSlice < 0 && v >= 0 && capped()) cappedSlice = v;
  }
}

template <class Field>
std::vector<std::uint32_t> MetaballSurfaceSweep<Field>::Triangles() const {
  const size_t indexCount = _count < 4 ? 0 : _triangleCount;
  const std::uint32_t* first = _triangles.data();
  if (_params.bReverse) {
    return std::vector<std::uint32_t>(std::reverse_iterator<const std::uint32_t*>(first + indexCount),
                                      std::reverse_iterator<const std::uint32_t*>(first));
  }
  return std::vector<std::uint32_t>(first, first + indexCount);
}

}  // namespace sg
