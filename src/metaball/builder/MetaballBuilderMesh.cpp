// Field sampling and mesh assembly: the points' fields are summed one z-slice at a time, a
// vertex is placed on every grid edge whose ends lie on both sides of the threshold (found
// from packed inside bits, computed once per edge), and every cube with mixed corners copies
// the triangles of its case. Slices z - 1 to z + 2 are all a vertex sweep of slice z needs,
// so the scratch memory grows with one slice of the grid, not with the whole grid; vertices,
// triangles and their order are those of a sweep over whole-grid arrays.
#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballSampleGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace sg {

/// Buffers a builder keeps between builds.
struct MetaballBuildScratch {
  MetaballFieldSlices field;
  std::vector<std::int32_t> edges;  ///< vertex per grid edge: 2 slices x 3 axes x nx * ny
  size_t vertexHint = 0;            ///< vertices of the last build, to size the next one's lists
  size_t indexHint = 0;
};

MetaballBuilder::MetaballBuilder() = default;
MetaballBuilder::~MetaballBuilder() = default;
MetaballBuilder::MetaballBuilder(MetaballBuilder&&) noexcept = default;
MetaballBuilder& MetaballBuilder::operator=(MetaballBuilder&&) noexcept = default;

std::size_t MetaballBuilder::ScratchByteCount() const {
  if (!_scratch) return 0;
  return _scratch->field.ByteCount() + _scratch->edges.capacity() * sizeof(std::int32_t);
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

namespace {

/// The case table reduced to what the triangle pass reads: entry count and segment numbers.
struct CaseTriangles {
  std::uint8_t count = 0;
  std::uint8_t segment[15] = {};
};

const std::array<CaseTriangles, 256>& CompactCases() {
  static const std::array<CaseTriangles, 256> table = [] {
    std::array<CaseTriangles, 256> t{};
    for (size_t c = 0; c < 256; ++c) {
      const MetaballBuilder::MB3DCubePattern& p = MetaballBuilder::__cubePatterns[c];
      const size_t count = p.MatchingInfo.GetTargetPrimitiveIndexBuffer().size();
      t[c].count = static_cast<std::uint8_t>(count);
      for (size_t l = 0; l < count; ++l) t[c].segment[l] = static_cast<std::uint8_t>(p.IndexBuf[l]);
    }
    return t;
  }();
  return table;
}

Vector3 Normalised(const Vector3& v) {
  const float m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (m > 1e-5f) return {v.x / m, v.y / m, v.z / m};
  return Vector3(0.0f);
}

// Bits x of a 64-sample word that start an x edge (x <= nx - 2).
std::uint64_t EdgeStartMask(int word, int nx) {
  const int first = word * 64;
  const int last = nx - 2;
  if (last < first) return 0;
  if (last - first >= 63) return ~std::uint64_t{0};
  return (std::uint64_t{1} << (last - first + 1)) - 1;
}

// The word of a row shifted so that bit x holds sample x + 1.
std::uint64_t NextSample(const std::uint64_t* row, int word, int words) {
  const std::uint64_t carry = word + 1 < words ? row[word + 1] << 63 : 0;
  return (row[word] >> 1) | carry;
}

/// One build's sweep over the field slices.
class SurfaceBuilder {
 public:
  SurfaceBuilder(MetaballFieldSlices& field, std::vector<std::int32_t>& edges, const MetaballSampleGrid& grid,
                 float threshold, bool bReverse, const Vector3& uDir, const Vector3& vDir, const Vector3& uvOffset,
                 bool withSkin, bool withColor, int vertexCap)
      : _field(field),
        _edges(edges),
        _nx(grid.n[0]),
        _ny(grid.n[1]),
        _nz(grid.n[2]),
        _words(field.wordsPerRow()),
        _slice(static_cast<size_t>(grid.n[0]) * static_cast<size_t>(grid.n[1])),
        _t0(threshold),
        _bReverse(bReverse),
        _uDir(uDir),
        _vDir(vDir),
        _uvOffset(uvOffset),
        _withSkin(withSkin),
        _withColor(withColor),
        _cap(vertexCap) {}

  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
  std::vector<BoneWeight> weights;
  std::vector<std::uint32_t> triangles;

  int vertexCount() const { return _count; }
  bool capped() const { return _count >= _cap; }

  /// Vertices on the grid edges that start in slice z (z, then y, then x, then axis order).
  void SweepSlice(int z);
  /// Triangles of the cubes whose lowest corners lie in slice z.
  void StitchLayer(int z);

 private:
  std::int32_t* EdgePlane(int z, int axis) {
    return _edges.data() + (static_cast<size_t>(z & 1) * 3 + static_cast<size_t>(axis)) * _slice;
  }
  Vector3 Gradient(int x, int y, int z) const;
  void MakeVertex(int axis, int x, int y, int z, std::int32_t& slot);

  MetaballFieldSlices& _field;
  std::vector<std::int32_t>& _edges;
  const int _nx, _ny, _nz, _words;
  const size_t _slice;
  const float _t0;
  const bool _bReverse;
  const Vector3 _uDir, _vDir, _uvOffset;
  const bool _withSkin, _withColor;
  const int _cap;
  int _count = 0;
};

Vector3 SurfaceBuilder::Gradient(int x, int y, int z) const {
  // Central differences of the nudged powers, not divided by the spacing; the outer layer
  // of samples has none.
  if (x < 1 || y < 1 || z < 1 || x > _nx - 2 || y > _ny - 2 || z > _nz - 2) return Vector3(0.0f);
  const size_t nx = static_cast<size_t>(_nx);
  const size_t i = static_cast<size_t>(y) * nx + static_cast<size_t>(x);
  const float* p = _field.Power(z);
  const Vector3 g(p[i + 1] - p[i - 1], p[i + nx] - p[i - nx], _field.Power(z + 1)[i] - _field.Power(z - 1)[i]);
  if (g.x * g.x + g.y * g.y + g.z * g.z > 0.001f) return Normalised(g);
  return g;
}

void SurfaceBuilder::MakeVertex(int axis, int x, int y, int z, std::int32_t& slot) {
  if (_count >= _cap) {
    slot = -1;
    return;
  }
  const size_t nx = static_cast<size_t>(_nx);
  const size_t i = static_cast<size_t>(y) * nx + static_cast<size_t>(x);
  const int dx = axis == 0 ? 1 : 0, dy = axis == 1 ? 1 : 0, dz = axis == 2 ? 1 : 0;
  const size_t j = i + static_cast<size_t>(dx) + static_cast<size_t>(dy) * nx;
  const float pi = _field.Power(z)[i];
  const float pj = _field.Power(z + dz)[j];
  if (!((pi - _t0) * (pj - _t0) < 0.0f)) {
    slot = -1;
    return;
  }
  const float f = (_t0 - pi) / (pj - pi);
  const float g = 1.0f - f;

  const Vector3 si(_field.Coordinates(0)[x], _field.Coordinates(1)[y], _field.Coordinates(2)[z]);
  const Vector3 sj(_field.Coordinates(0)[x + dx], _field.Coordinates(1)[y + dy], _field.Coordinates(2)[z + dz]);
  const Vector3 pos(f * sj.x + g * si.x, f * sj.y + g * si.y, f * sj.z + g * si.z);
  const Vector3 q(pos.x + _uvOffset.x, pos.y + _uvOffset.y, pos.z + _uvOffset.z);
  const Vector2 uv(q.x * _uDir.x + q.y * _uDir.y + q.z * _uDir.z, q.x * _vDir.x + q.y * _vDir.y + q.z * _vDir.z);

  const Vector3 gi = Gradient(x, y, z);
  const Vector3 gj = Gradient(x + dx, y + dy, z + dz);
  Vector3 n = Normalised(Vector3(f * gj.x + g * gi.x, f * gj.y + g * gi.y, f * gj.z + g * gi.z));
  // The gradient points into the shape; the surface faces out unless reversed.
  if (!_bReverse) n = -n;

  positions.push_back(pos);
  uvs.push_back(uv);
  normals.push_back(n);
  if (_withColor) {
    float k[4];
    for (int c = 0; c < 4; ++c) k[c] = f * _field.ColorSum(z + dz, c)[j] + g * _field.ColorSum(z, c)[i];
    if (k[3] <= 0.0f) {
      colors.push_back(Color::white());
    } else {
      colors.push_back(Color(k[0] / k[3], k[1] / k[3], k[2] / k[3], 1.0f));
    }
  }
  if (_withSkin) {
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
  slot = _count++;
}

void SurfaceBuilder::SweepSlice(int z) {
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
      const std::uint64_t crossing[3] = {(cur ^ NextSample(row, w, _words)) & EdgeStartMask(w, _nx),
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

void SurfaceBuilder::StitchLayer(int z) {
  const std::array<CaseTriangles, 256>& cases = CompactCases();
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
        corner[2 * r + 1] = NextSample(rows[r], w, _words);
      }
      std::uint64_t all = corner[0], any = corner[0];
      for (int c = 1; c < 8; ++c) {
        all &= corner[c];
        any |= corner[c];
      }
      std::uint64_t mixed = any & ~all & EdgeStartMask(w, _nx);
      while (mixed) {
        const int b = std::countr_zero(mixed);
        mixed &= mixed - 1;
        const size_t x = static_cast<size_t>(w) * 64 + static_cast<size_t>(b);
        unsigned caseNumber = 0;
        for (int c = 0; c < 8; ++c) caseNumber |= static_cast<unsigned>((corner[c] >> b) & 1) << c;
        const CaseTriangles& ct = cases[caseNumber];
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

}  // namespace

void MetaballBuilder::BuildMetaballMesh(Mesh& mesh, const Vector3& center, const Vector3& extent, float cellSize,
                                        std::span<const MetaballPointInfo> points, float powerThreshold,
                                        bool bReverse, const Vector3& uDir, const Vector3& vDir,
                                        const Vector3& uvOffset, bool withSkin, bool withColor) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
  if (!_scratch) _scratch = std::make_unique<MetaballBuildScratch>();
  MetaballBuildScratch& scratch = *_scratch;

  const MetaballSampleGrid grid = MetaballSampleGrid::Layout(center, extent, cellSize);
  const int nz = grid.n[2];
  const bool sampled = grid.SampleCount() > 0;
  if (sampled) {
    scratch.field.Begin(grid, points, powerThreshold, withColor, withSkin);
    scratch.edges.resize(static_cast<size_t>(grid.n[0]) * static_cast<size_t>(grid.n[1]) * 6);
  }
  SurfaceBuilder surface(scratch.field, scratch.edges, grid, powerThreshold, bReverse, uDir, vDir, uvOffset, withSkin,
                         withColor, _maxVertexCount - 1);
  // Size the lists like the last build's (a blob rebuilt every frame changes little).
  const size_t vertexHint = scratch.vertexHint + scratch.vertexHint / 8;
  surface.positions.reserve(vertexHint);
  surface.uvs.reserve(vertexHint);
  surface.normals.reserve(vertexHint);
  if (withColor) surface.colors.reserve(vertexHint);
  if (withSkin) surface.weights.reserve(vertexHint);
  surface.triangles.reserve(scratch.indexHint + scratch.indexHint / 8);

  if (sampled) {
    // Slice k is summed, then the edges of slice k - 2 get their vertices, then the cubes of
    // layer k - 3 their triangles. Once the vertex budget is spent, the slice after the last
    // vertex marks its edges empty and the cubes that could still use earlier vertices are
    // stitched; no later cube can.
    int cappedSlice = -1;
    for (int k = 0; k < nz + 2; ++k) {
      if (k < nz && cappedSlice < 0) scratch.field.Produce(k);
      const int v = k - 2;
      if (v >= 0 && v < nz && (cappedSlice < 0 || v == cappedSlice + 1)) surface.SweepSlice(v);
      const int layer = v - 1;
      if (layer >= 0 && layer <= nz - 2) surface.StitchLayer(layer);
      if (cappedSlice >= 0 && layer >= cappedSlice) break;
      if (cappedSlice < 0 && v >= 0 && surface.capped()) cappedSlice = v;
    }
  }
  if (surface.vertexCount() < 4) surface.triangles.clear();
  if (bReverse) std::reverse(surface.triangles.begin(), surface.triangles.end());
  scratch.vertexHint = static_cast<size_t>(surface.vertexCount());
  scratch.indexHint = surface.triangles.size();

  mesh.vertices(std::move(surface.positions));
  mesh.uv(std::move(surface.uvs));
  if (withColor) mesh.colors(std::move(surface.colors));
  mesh.normals(std::move(surface.normals));
  mesh.triangles(std::move(surface.triangles));
  if (withSkin) mesh.boneWeights(std::move(surface.weights));
}

}  // namespace sg
