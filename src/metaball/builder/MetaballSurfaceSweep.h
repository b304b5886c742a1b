#pragma once
// The vertex and triangle passes shared by both meshers: a vertex on every grid edge whose
// ends lie on both sides of the threshold (found from packed inside bits, computed once per
// edge), then every cube with mixed corners copies the triangles of its case. The passes run
// slice by slice behind the field: slices z - 1 to z + 2 are all a vertex sweep of slice z
// reads, and only two slices of the edge-vertex table are kept.
//
// A field source provides, for z in the window the sweep reads:
//   int wordsPerRow(); const float* Power(z) (nx per row); const std::uint64_t* Bits(z);
//   Vector3 SamplePosition(x, y, z); void Produce(z) (called in increasing z, before the
//   sweep reads slice z); and kAttributes, which enables ColorSum(z, c), Weight(z, k),
//   Bone(z, k) for colours and skin weights.
#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sg {

/// The case table reduced to what the triangle pass reads: entry count and segment numbers.
struct MetaballCaseTriangles {
  std::uint8_t count = 0;
  std::uint8_t segment[15] = {};
};

/// The 256 cases as entry counts and segment numbers; the case table must be built first.
const std::array<MetaballCaseTriangles, 256>& MetaballCompactCases();

namespace sweep {

inline Vector3 Normalised(const Vector3& v) {
  const float m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (m > 1e-5f) return {v.x / m, v.y / m, v.z / m};
  return Vector3(0.0f);
}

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

/// Output settings of one sweep.
struct MetaballSweepSettings {
  float threshold = 0.0f;
  bool bReverse = false;
  Vector3 uDir{1.0f, 0.0f, 0.0f};
  Vector3 vDir{0.0f, 1.0f, 0.0f};
  Vector3 uvOffset{0.0f};
  bool withSkin = false;
  bool withColor = false;
  int vertexCap = 0;  ///< no vertex is made once this many exist
};

/// One build's vertex and triangle passes over a field source.
template <class Field>
class MetaballSurfaceSweep {
 public:
  MetaballSurfaceSweep(Field& field, std::vector<std::int32_t>& edges, int nx, int ny, int nz,
                       const MetaballSweepSettings& settings)
      : _field(field),
        _edges(edges),
        _nx(nx),
        _ny(ny),
        _nz(nz),
        _words(field.wordsPerRow()),
        _slice(static_cast<size_t>(nx) * static_cast<size_t>(ny)),
        _s(settings) {
    _edges.resize(_slice * 6);
  }

  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
  std::vector<BoneWeight> weights;
  std::vector<std::uint32_t> triangles;

  int vertexCount() const { return _count; }
  bool capped() const { return _count >= _s.vertexCap; }

  /// Runs the whole pipeline: slice k is produced, then the edges of slice k - 2 get their
  /// vertices, then the cubes of layer k - 3 their triangles. Once the vertex budget is
  /// spent, the slice after the last vertex marks its edges empty and the cubes that could
  /// still use earlier vertices are stitched; no later cube can. Fewer than 4 vertices make
  /// no triangles; bReverse reverses the whole triangle list.
  void Run();

 private:
  std::int32_t* EdgePlane(int z, int axis) {
    return _edges.data() + (static_cast<size_t>(z & 1) * 3 + static_cast<size_t>(axis)) * _slice;
  }
  Vector3 Gradient(int x, int y, int z) const;
  void MakeVertex(int axis, int x, int y, int z, std::int32_t& slot);
  void SweepSlice(int z);
  void StitchLayer(int z);

  Field& _field;
  std::vector<std::int32_t>& _edges;  ///< vertex per grid edge: 2 slices x 3 axes x nx * ny
  const int _nx, _ny, _nz, _words;
  const size_t _slice;
  const MetaballSweepSettings _s;
  int _count = 0;
};

template <class Field>
Vector3 MetaballSurfaceSweep<Field>::Gradient(int x, int y, int z) const {
  // Central differences of the nudged powers, not divided by the spacing; the outer layer
  // of samples has none.
  if (x < 1 || y < 1 || z < 1 || x > _nx - 2 || y > _ny - 2 || z > _nz - 2) return Vector3(0.0f);
  const size_t nx = static_cast<size_t>(_nx);
  const size_t i = static_cast<size_t>(y) * nx + static_cast<size_t>(x);
  const float* p = _field.Power(z);
  const Vector3 g(p[i + 1] - p[i - 1], p[i + nx] - p[i - nx], _field.Power(z + 1)[i] - _field.Power(z - 1)[i]);
  if (g.x * g.x + g.y * g.y + g.z * g.z > 0.001f) return sweep::Normalised(g);
  return g;
}

template <class Field>
void MetaballSurfaceSweep<Field>::MakeVertex(int axis, int x, int y, int z, std::int32_t& slot) {
  if (_count >= _s.vertexCap) {
    slot = -1;
    return;
  }
  const size_t nx = static_cast<size_t>(_nx);
  const size_t i = static_cast<size_t>(y) * nx + static_cast<size_t>(x);
  const int dx = axis == 0 ? 1 : 0, dy = axis == 1 ? 1 : 0, dz = axis == 2 ? 1 : 0;
  const size_t j = i + static_cast<size_t>(dx) + static_cast<size_t>(dy) * nx;
  const float t0 = _s.threshold;
  const float pi = _field.Power(z)[i];
  const float pj = _field.Power(z + dz)[j];
  if (!((pi - t0) * (pj - t0) < 0.0f)) {
    slot = -1;
    return;
  }
  const float f = (t0 - pi) / (pj - pi);
  const float g = 1.0f - f;

  const Vector3 si = _field.SamplePosition(x, y, z);
  const Vector3 sj = _field.SamplePosition(x + dx, y + dy, z + dz);
  const Vector3 pos(f * sj.x + g * si.x, f * sj.y + g * si.y, f * sj.z + g * si.z);
  const Vector3 q(pos.x + _s.uvOffset.x, pos.y + _s.uvOffset.y, pos.z + _s.uvOffset.z);
  const Vector3& u = _s.uDir;
  const Vector3& v = _s.vDir;
  const Vector2 uv(q.x * u.x + q.y * u.y + q.z * u.z, q.x * v.x + q.y * v.y + q.z * v.z);

  const Vector3 gi = Gradient(x, y, z);
  const Vector3 gj = Gradient(x + dx, y + dy, z + dz);
  Vector3 n = sweep::Normalised(Vector3(f * gj.x + g * gi.x, f * gj.y + g * gi.y, f * gj.z + g * gi.z));
  // The gradient points into the shape; the surface faces out unless reversed.
  if (!_s.bReverse) n = -n;

  positions.push_back(pos);
  uvs.push_back(uv);
  normals.push_back(n);
  if constexpr (Field::kAttributes) {
    if (_s.withColor) {
      float k[4];
      for (int c = 0; c < 4; ++c) k[c] = f * _field.ColorSum(z + dz, c)[j] + g * _field.ColorSum(z, c)[i];
      if (k[3] <= 0.0f) {
        colors.push_back(Color::white());
      } else {
        colors.push_back(Color(k[0] / k[3], k[1] / k[3], k[2] / k[3], 1.0f));
      }
    }
    if (_s.withSkin) {
      const bool fromI = pi > pj;
      const int sz = fromI ? z : z + dz;
      const size_t s = fromI ? i : j;
      const float w0 = _field.Weight(sz, 0)[s], w1 = _field.Weight(sz, 1)[s];
      const std::int32_t b0 = _field.Bone(sz, 0)[s], b1 = _field.Bone(sz, 1)[s];
      const float sum = w0 + w1;
      BoneWeight bw;
      if (sum <= 0.0f) {
        Debug::LogError("invalid boneweight");
      } else if (w0 > w1) {
        bw.weight0 = w0 / sum;
        bw.boneIndex0 = b0;
        bw.weight1 = w1 / sum;
        bw.boneIndex1 = b1;
      } else {
        bw.weight0 = w1 / sum;
        bw.boneIndex0 = b1;
        bw.weight1 = w0 / sum;
        bw.boneIndex1 = b0;
      }
      weights.push_back(bw);
    }
  }
  slot = _count++;
}

template <class Field>
void MetaballSurfaceSweep<Field>::SweepSlice(int z) {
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
          if ((crossing[a] >> b) & 1) MakeVertex(a, x, y, z, planes[a][rowStart + static_cast<size_t>(x)]);
        }
      }
    }
  }
}

template <class Field>
void MetaballSurfaceSweep<Field>::StitchLayer(int z) {
  const std::array<MetaballCaseTriangles, 256>& cases = MetaballCompactCases();
  const std::uint64_t* lower = _field.Bits(z);
  const std::uint64_t* upper = _field.Bits(z + 1);
  const size_t words = static_cast<size_t>(_words);
  const size_t nx = static_cast<size_t>(_nx);
  for (int y = 0; y + 1 < _ny; ++y) {
    // Corner rows: (y, z), (y + 1, z), (y, z + 1), (y + 1, z + 1).
    const std::uint64_t* rows[4] = {lower + static_cast<size_t>(y) * words, lower + static_cast<size_t>(y + 1) * words,
                                    upper + static_cast<size_t>(y) * words, upper + static_cast<size_t>(y + 1) * words};
    // Segment s starts at the cube's corner offset by o1 on axis (a + 1) mod 3 and o2 on
    // axis (a + 2) mod 3.
    const std::int32_t* segment[12];
    for (int s = 0; s < 12; ++s) {
      const int a = s / 4;
      int offset[3] = {0, 0, 0};
      offset[(a + 1) % 3] = s % 2;
      offset[(a + 2) % 3] = (s / 2) % 2;
      segment[s] = EdgePlane(z + offset[2], a) + static_cast<size_t>(y + offset[1]) * nx + static_cast<size_t>(offset[0]);
    }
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
      while (mixed) {
        const int b = std::countr_zero(mixed);
        mixed &= mixed - 1;
        const size_t x = static_cast<size_t>(w) * 64 + static_cast<size_t>(b);
        unsigned caseNumber = 0;
        for (int c = 0; c < 8; ++c) caseNumber |= static_cast<unsigned>((corner[c] >> b) & 1) << c;
        const MetaballCaseTriangles& ct = cases[caseNumber];
        for (int l = 0; l < ct.count; l += 3) {
          const std::int32_t i0 = segment[ct.segment[l]][x];
          const std::int32_t i1 = segment[ct.segment[l + 1]][x];
          const std::int32_t i2 = segment[ct.segment[l + 2]][x];
          // An edge left without a vertex (the vertex budget ran out) drops its triangles.
          if ((i0 | i1 | i2) < 0) continue;
          triangles.push_back(static_cast<std::uint32_t>(i0));
          triangles.push_back(static_cast<std::uint32_t>(i1));
          triangles.push_back(static_cast<std::uint32_t>(i2));
        }
      }
    }
  }
}

template <class Field>
void MetaballSurfaceSweep<Field>::Run() {
  if (_nx > 0 && _ny > 0 && _nz > 0) {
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
  if (_count < 4) triangles.clear();
  if (_s.bReverse) std::reverse(triangles.begin(), triangles.end());
}

}  // namespace sg
