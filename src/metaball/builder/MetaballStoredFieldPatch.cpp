#include "metaball/builder/MetaballStoredFieldPatch.h"

#include "engine/core/Assert.h"
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBitRows.h"
#include "metaball/builder/MetaballCpu.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SG_PATCH_AVX2 1
#endif

namespace sg {

namespace {

// A vertex reads the powers one sample around both ends of its edge, so changed samples move
// vertices up to two samples below them and one above, on every axis. The window reaches one
// sample further, so that its outer columns, rows and slices keep their vertices: the cubes just
// outside it, which use them, only need their indices offset.
constexpr int kBelow = 3, kAbove = 2;
// Windows of more than this share of the grid's samples go to a whole extraction on all cores.
constexpr int kMaxWindowShare = 4;

// Offsets an index by the amount of the row it names (modulo 2^32).
inline std::uint32_t Offset(std::uint32_t index, const std::uint32_t split[3], const std::uint32_t offset[4]) {
  std::uint32_t by = offset[3];
  by = index < split[2] ? offset[2] : by;
  by = index < split[1] ? offset[1] : by;
  by = index < split[0] ? offset[0] : by;
  return index + by;
}

// Copies count indices from src to dst, offset (see above); the two may overlap either way.
// Eight at a time, each eight read before they are written; most runs offset all their
// indices alike.
void MoveOffset(std::uint32_t* dst, const std::uint32_t* src, size_t count, const std::uint32_t split[3],
                const std::uint32_t offset[4]) {
  using Lanes = std::uint32_t __attribute__((vector_size(16)));
  constexpr size_t kLanes = sizeof(Lanes) / sizeof(std::uint32_t);
  constexpr size_t kChunk = 2 * kLanes;
  auto lanes = [](std::uint32_t v) { return Lanes{v, v, v, v}; };
  const Lanes s0 = lanes(split[0]), s1 = lanes(split[1]), s2 = lanes(split[2]);
  const Lanes o0 = lanes(offset[0]), o1 = lanes(offset[1]), o2 = lanes(offset[2]), o3 = lanes(offset[3]);
  const bool alike = offset[0] == offset[1] && offset[1] == offset[2] && offset[2] == offset[3];
  auto shifted = [&](Lanes v) __attribute__((always_inline)) {
    if (alike) return v + o3;
    // Masks of the lanes below each split, from the last: each narrows the one before.
    Lanes by = o3;
    Lanes below = reinterpret_cast<Lanes>(v < s2);
    by = (by & ~below) | (below & o2);
    below = reinterpret_cast<Lanes>(v < s1);
    by = (by & ~below) | (below & o1);
    below = reinterpret_cast<Lanes>(v < s0);
    by = (by & ~below) | (below & o0);
    return v + by;
  };
  auto move = [&](size_t i) __attribute__((always_inline)) {
    Lanes a, b;
    std::memcpy(&a, src + i, sizeof a);
    std::memcpy(&b, src + i + kLanes, sizeof b);
    a = shifted(a);
    b = shifted(b);
    std::memcpy(dst + i, &a, sizeof a);
    std::memcpy(dst + i + kLanes, &b, sizeof b);
  };
  const size_t whole = count - count % kChunk;
  if (dst <= src) {
    for (size_t i = 0; i < whole; i += kChunk) move(i);
    for (size_t i = whole; i < count; ++i) dst[i] = Offset(src[i], split, offset);
  } else {
    for (size_t i = count; i > whole; --i) dst[i - 1] = Offset(src[i - 1], split, offset);
    for (size_t i = whole; i > 0; i -= kChunk) move(i - kChunk);
  }
}

#if defined(SG_PATCH_AVX2)
// The indices of v offset by the amounts of their pieces (the first kPieces of the run's; the
// lanes compare as signed numbers, so indices and splits are compared with their top bits
// flipped).
template <int kPieces>
__attribute__((target("avx2"), always_inline)) inline __m256i ShiftLanes(__m256i v, const __m256i (&splits)[3],
                                                                         const __m256i (&offsets)[4]) {
  if constexpr (kPieces == 1) return _mm256_add_epi32(v, offsets[3]);
  const __m256i flipped = _mm256_xor_si256(v, _mm256_set1_epi32(static_cast<int>(0x80000000u)));
  __m256i by = offsets[3];
  if constexpr (kPieces > 2) {
    by = _mm256_blendv_epi8(by, offsets[2], _mm256_cmpgt_epi32(splits[2], flipped));
    by = _mm256_blendv_epi8(by, offsets[1], _mm256_cmpgt_epi32(splits[1], flipped));
  }
  by = _mm256_blendv_epi8(by, offsets[0], _mm256_cmpgt_epi32(splits[0], flipped));
  return _mm256_add_epi32(v, by);
}

// MoveOffset eight lanes at a time in one register, the last few lanes masked, for runs of at
// most kPieces pieces.
template <int kPieces>
__attribute__((target("avx2"))) void MoveOffsetAvx2(std::uint32_t* dst, const std::uint32_t* src, size_t count,
                                                    const std::uint32_t split[3], const std::uint32_t offset[4]) {
  __m256i splits[3], offsets[4];
  for (int k = 0; k < 3; ++k) splits[k] = _mm256_set1_epi32(static_cast<int>(split[k] ^ 0x80000000u));
  for (int k = 0; k < 4; ++k) offsets[k] = _mm256_set1_epi32(static_cast<int>(offset[k]));
  const size_t whole = count - count % 8;
  const __m256i rest =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(count - whole)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  auto* to = reinterpret_cast<int*>(dst + whole);
  const auto* from = reinterpret_cast<const int*>(src + whole);
  // Front to back when moving towards the front, else back to front: each vector is read
  // before the store that may overlap it.
  const bool forward = dst <= src;
  if (!forward && whole < count)
    _mm256_maskstore_epi32(to, rest, ShiftLanes<kPieces>(_mm256_maskload_epi32(from, rest), splits, offsets));
  for (size_t k = 0; k < whole; k += 8) {
    const size_t i = forward ? k : whole - 8 - k;
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), ShiftLanes<kPieces>(v, splits, offsets));
  }
  if (forward && whole < count)
    _mm256_maskstore_epi32(to, rest, ShiftLanes<kPieces>(_mm256_maskload_epi32(from, rest), splits, offsets));
}
#endif

void MoveOffsetLanes(std::uint32_t* dst, const std::uint32_t* src, size_t count, const std::uint32_t split[3],
                     const std::uint32_t offset[4]) {
#if defined(SG_PATCH_AVX2)
  if (MetaballCpu::VectorKernels()) {
    // Runs of fewer pieces have their last splits 0 and their last amounts alike (RunPlan).
    if (offset[0] == offset[3] && offset[1] == offset[3] && offset[2] == offset[3])
      return MoveOffsetAvx2<1>(dst, src, count, split, offset);
    if (split[1] == 0 && split[2] == 0) return MoveOffsetAvx2<2>(dst, src, count, split, offset);
    return MoveOffsetAvx2<4>(dst, src, count, split, offset);
  }
#endif
  MoveOffset(dst, src, count, split, offset);
}

// Runs of a list as they are planned, in list order: the moved runs of old parts and the
// copied runs of the window's sweep each in their own list. A run joins the one before it of
// its kind when it follows it in both lists and their indices' parts still make four pieces
// of at most four amounts (vertex lists: always, as all their entries move alike). Most of the
// rows around and between the window's rows then move as a few long runs.
template <class Run>
class RunPlan {
 public:
  /// Indices lo to hi - 1 (of the old list, or of the window's sweep) move by offset.
  struct Part {
    std::uint32_t lo, hi, offset;
  };

  RunPlan(std::vector<Run>& moved, std::vector<Run>& copied) : _kinds{Kind(moved), Kind(copied)} {
    moved.clear();
    copied.clear();
  }
  /// A run of count entries from `from` to `to` whose indices lie in parts (in increasing order,
  /// not overlapping; none for vertex lists).
  void Add(bool window, size_t from, size_t count, size_t to, const Part* parts = nullptr, int partCount = 0) {
    if (count == 0) return;
    Kind& kind = _kinds[window ? 1 : 0];
    if (kind.open && kind.from + kind.count == from && kind.to + kind.count == to && kind.Join(parts, partCount)) {
      kind.count += count;
      return;
    }
    kind.Close(window);
    kind.open = true;
    kind.from = from;
    kind.count = count;
    kind.to = to;
    kind.n = 0;
    const bool joined = kind.Join(parts, partCount);
    SG_ASSERT(joined, "the parts of one run overlap");
    (void)joined;
  }
  /// Hands the last runs to their lists.
  void Finish() {
    _kinds[0].Close(false);
    _kinds[1].Close(true);
  }

 private:
  struct Kind {
    explicit Kind(std::vector<Run>& list) : runs(list) {}
    Kind(const Kind&) = delete;  // parts points into pieces

    std::vector<Run>& runs;
    bool open = false;
    size_t from = 0, count = 0, to = 0;
    Part pieces[2][4];  ///< the run's pieces, and room for the next ones
    Part* parts = pieces[0];
    int n = 0;

    // Merges parts (the empty ones left out) into the run's, in order; false (the run's
    // kept) when they overlap one of another amount or make more than four pieces.
    bool Join(const Part* add, int addCount) {
      Part* merged = parts == pieces[0] ? pieces[1] : pieces[0];
      int m = 0, i = 0, j = 0;
      while (i < n || j < addCount) {
        const Part& p = j >= addCount || (i < n && parts[i].lo <= add[j].lo) ? parts[i++] : add[j++];
        if (p.lo >= p.hi) continue;
        if (m > 0 && merged[m - 1].offset == p.offset) {
          merged[m - 1].hi = std::max(merged[m - 1].hi, p.hi);
          continue;
        }
        if ((m > 0 && p.lo < merged[m - 1].hi) || m == 4) return false;
        merged[m++] = p;
      }
      parts = merged;
      n = m;
      return true;
    }
    // Each piece moves by its amount from its first index on; the splits past the last
    // piece are 0, which no index is below.
    void Close(bool window) {
      if (!open) return;
      open = false;
      Run& run = runs.emplace_back();
      run.window = window;
      run.from = from;
      run.count = count;
      run.to = to;
      for (int k = 0; k < 4; ++k) run.offset[k] = n == 0 ? 0 : parts[std::min(k, n - 1)].offset;
      for (int k = 0; k < 3; ++k) run.split[k] = k + 1 < n ? parts[k + 1].lo : 0;
    }
  };
  Kind _kinds[2];
};

// Rearranges the runs of a list in place: old parts moved (runs moving towards the front
// first, front to back, then those moving back, back to front, so that no run overwrites one
// not moved yet), then the window's parts copied in. Vertex lists hold plain floats, moved as
// bytes; index lists are offset as they move. Runs that stay where they are with their
// indices as they are need nothing.
template <class T, class Run>
void RearrangeRuns(std::vector<T>& list, size_t size, const std::vector<Run>& moved, const std::vector<Run>& copied,
                   const T* window) {
  if (size > list.size()) list.resize(size);
  T* data = list.data();
  constexpr bool kIndices = std::is_same_v<T, std::uint32_t>;
  auto move = [&](const Run& run) {
    if constexpr (kIndices) {
      if (run.to == run.from && (run.offset[0] | run.offset[1] | run.offset[2] | run.offset[3]) == 0) return;
      MoveOffsetLanes(data + run.to, data + run.from, run.count, run.split, run.offset);
    } else if (run.to != run.from) {
      std::memmove(static_cast<void*>(data + run.to), data + run.from, run.count * sizeof(T));
    }
  };
  for (const Run& run : moved)
    if (run.to <= run.from) move(run);
  for (auto it = moved.rbegin(); it != moved.rend(); ++it)
    if (it->to > it->from) move(*it);
  for (const Run& run : copied) {
    if constexpr (kIndices) {
      MoveOffsetLanes(data + run.to, window + run.from, run.count, run.split, run.offset);
    } else {
      std::memcpy(static_cast<void*>(data + run.to), window + run.from, run.count * sizeof(T));
    }
  }
  list.resize(size);
}

void RunningSums(const std::vector<std::uint32_t>& counts, std::vector<std::uint32_t>& sums) {
  sums.resize(counts.size() + 1);
  std::uint32_t sum = 0;
  for (size_t r = 0; r < counts.size(); ++r) {
    sums[r] = sum;
    sum += counts[r];
  }
  sums[counts.size()] = sum;
}

}  // namespace

void MetaballStoredFieldPatch::RowParts::Resize(size_t rows) {
  for (int k = 0; k < 3; ++k) {
    vertices[k].resize(rows);
    entries[k].resize(rows);
  }
}

namespace {

// The counting loop, inlined into a plain and a popcnt build: without the instruction each of
// its popcounts is a call into the compiler's library.
template <class Parts>
[[gnu::always_inline]] inline void CountRowsIn(const MetaballStoredField& field,
                                               const MetaballStoredFieldPatch::Grid& grid, const int lo[3],
                                               const int hi[3], int x0, int x1, Parts& parts) {
  const std::array<MetaballCaseTriangles, 256>& cases = MetaballCompactCases();
  const int words = field.wordsPerRow();
  const size_t stride = static_cast<size_t>(words);
  for (int z = lo[2]; z <= hi[2]; ++z) {
    const std::uint64_t* bits = field.Bits(z);
    const std::uint64_t* above = z + 1 < grid.nz ? field.Bits(z + 1) : nullptr;
    for (int y = lo[1]; y <= hi[1]; ++y) {
      // The rows of the cube corners: (y, z), (y + 1, z), (y, z + 1), (y + 1, z + 1).
      const std::uint64_t* rows[4] = {bits + static_cast<size_t>(y) * stride, nullptr, nullptr, nullptr};
      if (y + 1 < grid.ny) rows[1] = rows[0] + stride;
      if (above) rows[2] = above + static_cast<size_t>(y) * stride;
      if (rows[1] && rows[2]) rows[3] = rows[2] + stride;
      std::uint32_t vertices[3] = {0, 0, 0}, entries[3] = {0, 0, 0};
      for (int w = 0; w < words; ++w) {
        std::uint64_t corner[8] = {};
        std::uint64_t mixed = 0;
        if (rows[3]) {
          mixed = MetaballMixedCubes(rows, w, words, grid.nx, 0, -1, corner);
        } else {
          // The last row or slice: no cubes, and the corners that are there for its edges.
          for (int k = 0; k < 4; ++k)
            if (rows[k]) {
              corner[2 * k] = rows[k][w];
              corner[2 * k + 1] = BitRows::NextSample(rows[k], w, words);
            }
        }
        const std::uint64_t edgeStarts = BitRows::EdgeStartMask(w, grid.nx);
        const std::uint64_t vertexParts[3] = {BitRows::Columns(w, 0, x0 - 1), BitRows::Columns(w, x0, x1),
                                              BitRows::Columns(w, x1 + 1, grid.nx - 1)};
        for (int k = 0; k < 3; ++k)
          vertices[k] +=
              static_cast<std::uint32_t>(std::popcount((corner[0] ^ corner[1]) & edgeStarts & vertexParts[k]) +
                                         std::popcount((corner[0] ^ corner[2]) & vertexParts[k]) +
                                         std::popcount((corner[0] ^ corner[4]) & vertexParts[k]));
        if (!mixed) continue;
        // The cubes' entries, each in the part of its column: left of x0, x0 to x1 - 1, from x1.
        std::uint8_t caseNumbers[64];
        MetaballCaseNumbers(corner, mixed, caseNumbers);
        for (int i = 0; mixed; ++i, mixed &= mixed - 1) {
          const int x = w * 64 + std::countr_zero(mixed);
          entries[(x >= x0) + (x >= x1)] += cases[caseNumbers[i]].count;
        }
      }
      const size_t r = static_cast<size_t>(z) * static_cast<size_t>(grid.ny) + static_cast<size_t>(y);
      for (int k = 0; k < 3; ++k) {
        parts.vertices[k][r] = vertices[k];
        parts.entries[k][r] = entries[k];
      }
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
template <class Parts>
[[gnu::target("popcnt")]] void CountRowsPopcnt(const MetaballStoredField& field,
                                               const MetaballStoredFieldPatch::Grid& grid, const int lo[3],
                                               const int hi[3], int x0, int x1, Parts& parts) {
  CountRowsIn(field, grid, lo, hi, x0, x1, parts);
}
#endif

}  // namespace

void MetaballStoredFieldPatch::CountRows(const MetaballStoredField& field, const Grid& grid, const int lo[3],
                                         const int hi[3], int x0, int x1, RowParts& parts) {
#if defined(__x86_64__) || defined(__i386__)
  if (MetaballCpu::VectorKernels()) return CountRowsPopcnt(field, grid, lo, hi, x0, x1, parts);
#endif
  CountRowsIn(field, grid, lo, hi, x0, x1, parts);
}

bool MetaballStoredFieldPatch::CountMesh(const MetaballStoredField& field, const Grid& grid, const Mesh& mesh) {
  const size_t rows = static_cast<size_t>(grid.ny) * static_cast<size_t>(grid.nz);
  _parts.Resize(rows);
  const int lo[3] = {0, 0, 0}, hi[3] = {grid.nx - 1, grid.ny - 1, grid.nz - 1};
  CountRows(field, grid, lo, hi, 0, grid.nx - 1, _parts);
  _vertexRows.swap(_parts.vertices[1]);
  _entryRows.swap(_parts.entries[1]);
  RunningSums(_vertexRows, _vertexStarts);
  RunningSums(_entryRows, _entryStarts);
  // Fewer vertices than a refused one would leave, or no triangles below four vertices.
  if (mesh.vertexCount() < 4 || _vertexStarts[rows] != static_cast<std::uint32_t>(mesh.vertexCount()) ||
      _entryStarts[rows] != mesh.triangles().size())
    return false;
  FindSliceBounds(grid, 0, grid.nz - 1, mesh);
  return true;
}

void MetaballStoredFieldPatch::FindSliceBounds(const Grid& grid, int z0, int z1, const Mesh& mesh) {
  _sliceLow.resize(static_cast<size_t>(grid.nz));
  _sliceHigh.resize(static_cast<size_t>(grid.nz));
  const Vector3* vertices = mesh.vertices().data();
  for (int z = z0; z <= z1; ++z) {
    const std::uint32_t first = _vertexStarts[Row(grid, z, 0)], end = _vertexStarts[Row(grid, z + 1, 0)];
    if (first < end)
      VertexMinMax({vertices + first, end - first}, _sliceLow[static_cast<size_t>(z)],
                   _sliceHigh[static_cast<size_t>(z)]);
  }
}

void MetaballStoredFieldPatch::SetBounds(const Grid& grid, Mesh& mesh) const {
  // Folded in slice order as VertexMinMax asks, from the first slice with vertices (which holds
  // the mesh's first vertex).
  Vector3 lo, hi;
  bool any = false;
  for (int z = 0; z < grid.nz; ++z) {
    if (_vertexStarts[Row(grid, z, 0)] == _vertexStarts[Row(grid, z + 1, 0)]) continue;
    const Vector3& low = _sliceLow[static_cast<size_t>(z)];
    const Vector3& high = _sliceHigh[static_cast<size_t>(z)];
    for (int a = 0; a < 3; ++a) {
      if (std::isnan(low[a]) || std::isnan(high[a])) return mesh.RecalculateBounds();
      if (!any || low[a] < lo[a]) lo[a] = low[a];
      if (!any || hi[a] < high[a]) hi[a] = high[a];
    }
    any = true;
  }
  if (!any) return mesh.RecalculateBounds();
  mesh.bounds(Bounds::FromMinMax(lo, hi));
}

bool MetaballStoredFieldPatch::Patch(MetaballStoredField& field, MetaballSweepBuffers& buffers,
                                     const MetaballVertexBatch::Params& params, const Grid& grid, const int lo[3],
                                     const int hi[3], Mesh& mesh) {
  if (lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]) return true;  // nothing changed
  if (_state == State::refused) return false;
  Window window;
  if (!WindowAround(grid, lo, hi, window)) return false;
  // The bits still are the mesh's: count its rows before marking the box.
  if (_state == State::unknown) {
    if (!CountMesh(field, grid, mesh)) {
      _state = State::refused;
      return false;
    }
    _state = State::counted;
  }
  field.MarkBox(lo, hi, params.threshold);
  if (!CountWindow(field, grid, window) || !SweepWindow(field, buffers, params, grid, window) ||
      !PlanStarts(grid, window, params.mesh.vertexCap))
    return false;
  LayVertices(grid, window, mesh);
  LayTriangles(grid, window, buffers.triangles.data(), mesh);
  KeepCounts(grid, window);
  // Only the window's slices have new vertices.
  FindSliceBounds(grid, window.z0, window.z1, mesh);
  SetBounds(grid, mesh);
  return true;
}

bool MetaballStoredFieldPatch::WindowAround(const Grid& grid, const int lo[3], const int hi[3], Window& window) {
  const int count[3] = {grid.nx, grid.ny, grid.nz};
  int from[3], to[3];
  for (int a = 0; a < 3; ++a) {
    from[a] = std::max(0, lo[a] - kBelow);
    to[a] = std::min(count[a] - 1, hi[a] + kAbove);
    if (to[a] <= from[a]) return false;
  }
  window.x0 = from[0];
  window.x1 = to[0];
  window.y0 = from[1];
  window.y1 = to[1];
  window.z0 = from[2];
  window.z1 = to[2];
  const size_t samples = static_cast<size_t>(grid.nx) * static_cast<size_t>(grid.ny) * static_cast<size_t>(grid.nz);
  return static_cast<size_t>(to[2] - from[2] + 1) * static_cast<size_t>(to[1] - from[1] + 1) *
             static_cast<size_t>(to[0] - from[0] + 1) * kMaxWindowShare <=
         samples;
}

bool MetaballStoredFieldPatch::CountWindow(const MetaballStoredField& field, const Grid& grid, Window& window) {
  const size_t rows = static_cast<size_t>(grid.ny) * static_cast<size_t>(grid.nz);
  _parts.Resize(rows);
  _windowStarts.resize(rows);
  const int from[3] = {window.x0, window.y0, window.z0}, to[3] = {window.x1, window.y1, window.z1};
  CountRows(field, grid, from, to, window.x0, window.x1, _parts);
  const auto& [left, middle, right] = _parts.vertices;
  const auto& [leftEntries, middleEntries, rightEntries] = _parts.entries;
  window.vertices = window.entries = 0;
  for (int z = window.z0; z <= window.z1; ++z)
    for (int y = window.y0; y <= window.y1; ++y) {
      const size_t r = Row(grid, z, y);
      // The old row must hold its unchanged parts (it always does: they are counted from
      // unchanged bits).
      if (left[r] + right[r] > _vertexRows[r]) return false;
      _windowStarts[r] = window.vertices;
      window.vertices += middle[r];
      if (z < window.z1 && y < window.y1) {
        if (leftEntries[r] + rightEntries[r] > _entryRows[r]) return false;
        window.entries += middleEntries[r];
      }
    }
  return true;
}

bool MetaballStoredFieldPatch::SweepWindow(MetaballStoredField& field, MetaballSweepBuffers& buffers,
                                           const MetaballVertexBatch::Params& params, const Grid& grid,
                                           const Window& window) {
  // The window's vertices are counted against the budget once the whole mesh's are known.
  MetaballVertexBatch::Params windowParams = params;
  windowParams.mesh = params.mesh.Uncapped();
  MetaballSurfaceSweep<MetaballStoredField> surface(field, buffers, _window, grid.nx, grid.ny, grid.nz, windowParams,
                                                    _window.positions.capacity());
  surface.Rows(window.y0, window.y1 + 1);
  surface.Columns(window.x0, window.x1 + 1);
  for (int z = window.z0; z <= window.z1; ++z) {
    surface.SweepSlice(z);
    if (z > window.z0) surface.StitchLayer(z - 1);
  }
  // A refused vertex leaves fewer than the crossings counted.
  return static_cast<std::uint32_t>(surface.vertexCount()) == window.vertices &&
         surface.triangleEntryCount() == window.entries;
}

bool MetaballStoredFieldPatch::PlanStarts(const Grid& grid, const Window& window, int vertexCap) {
  const size_t rows = static_cast<size_t>(grid.ny) * static_cast<size_t>(grid.nz);
  const auto& [left, middle, right] = _parts.vertices;
  const auto& [leftEntries, middleEntries, rightEntries] = _parts.entries;
  _newVertexStarts.resize(rows + 1);
  _newEntryStarts.resize(rows + 1);
  // The rows before the window keep their places.
  const size_t first = Row(grid, window.z0, 0);
  std::copy(_vertexStarts.begin(), _vertexStarts.begin() + static_cast<std::ptrdiff_t>(first + 1),
            _newVertexStarts.begin());
  std::copy(_entryStarts.begin(), _entryStarts.begin() + static_cast<std::ptrdiff_t>(first + 1),
            _newEntryStarts.begin());
  std::uint32_t vertexSum = _vertexStarts[first], entrySum = _entryStarts[first];
  size_t r = first;
  for (int z = window.z0; z <= window.z1; ++z)
    for (int y = 0; y < grid.ny; ++y, ++r) {
      _newVertexStarts[r] = vertexSum;
      _newEntryStarts[r] = entrySum;
      const bool windowRow = y >= window.y0 && y <= window.y1;
      vertexSum += windowRow ? left[r] + middle[r] + right[r] : _vertexRows[r];
      entrySum += windowRow && z < window.z1 && y < window.y1 ? leftEntries[r] + middleEntries[r] + rightEntries[r]
                                                              : _entryRows[r];
    }
  // The rows after the window's slices keep their counts: they all move by the same amounts.
  const std::uint32_t vertexShift = vertexSum - _vertexStarts[r], entryShift = entrySum - _entryStarts[r];
  for (; r <= rows; ++r) {
    _newVertexStarts[r] = _vertexStarts[r] + vertexShift;
    _newEntryStarts[r] = _entryStarts[r] + entryShift;
  }
  vertexSum = _newVertexStarts[rows];
  return vertexSum >= 4 && vertexSum < static_cast<std::uint32_t>(vertexCap);
}

void MetaballStoredFieldPatch::LayVertices(const Grid& grid, const Window& window, Mesh& mesh) {
  // Each window row's middle, and the old parts between them (the right of one row, the rows
  // outside the window, the left of the next) moved as one run.
  const size_t rows = static_cast<size_t>(grid.ny) * static_cast<size_t>(grid.nz);
  const auto& [left, middle, right] = _parts.vertices;
  const std::uint32_t* oldStarts = _vertexStarts.data();
  const std::uint32_t* newStarts = _newVertexStarts.data();
  RunPlan<Run> plan(_runs, _windowRuns);
  size_t oldAt = oldStarts[Row(grid, window.z0, window.y0)], newAt = newStarts[Row(grid, window.z0, window.y0)];
  for (int z = window.z0; z <= window.z1; ++z)
    for (int y = window.y0; y <= window.y1; ++y) {
      const size_t r = Row(grid, z, y);
      plan.Add(false, oldAt, oldStarts[r] + left[r] - oldAt, newAt);
      plan.Add(true, _windowStarts[r], middle[r], newStarts[r] + left[r]);
      oldAt = oldStarts[r + 1] - right[r];
      newAt = newStarts[r + 1] - right[r];
    }
  plan.Add(false, oldAt, oldStarts[rows] - oldAt, newAt);
  plan.Finish();
  const std::uint32_t vertices = newStarts[rows];
  RearrangeRuns(mesh.MutableVertices(), vertices, _runs, _windowRuns, _window.positions.data());
  RearrangeRuns(mesh.MutableNormals(), vertices, _runs, _windowRuns, _window.normals.data());
  RearrangeRuns(mesh.MutableUv(), vertices, _runs, _windowRuns, _window.uvs.data());
}

void MetaballStoredFieldPatch::LayTriangles(const Grid& grid, const Window& window, const std::uint32_t* swept,
                                            Mesh& mesh) {
  // Triangles of the window's layers, cube row by cube row: each index moves with the part of
  // the vertex row it names (rows (z, y), (z, y + 1), (z + 1, y), (z + 1, y + 1)). Old cubes
  // left of the window name vertices that keep their place from their row's start, those
  // right of it from their row's end, and those of rows outside the window (whose counts the
  // change leaves alone where they touch it) from their row's start; the window's own cubes
  // name the window's sweep. Everything from the window's last slice on moves by the change
  // in vertex count.
  const size_t rows = static_cast<size_t>(grid.ny) * static_cast<size_t>(grid.nz);
  const auto& [left, middle, right] = _parts.vertices;
  const auto& [leftEntries, middleEntries, rightEntries] = _parts.entries;
  const std::uint32_t* oldStarts = _vertexStarts.data();
  const std::uint32_t* newStarts = _newVertexStarts.data();
  const std::uint32_t* oldEntries = _entryStarts.data();
  const std::uint32_t* newEntries = _newEntryStarts.data();
  const size_t slice = static_cast<size_t>(grid.ny);
  using Part = RunPlan<Run>::Part;
  RunPlan<Run> plan(_runs, _windowRuns);
  // Old cube rows first to end - 1 as one run when the rows they name (first to end, and the
  // same rows of the next slice) move by at most four amounts in all; row by row otherwise.
  auto oldRows = [&](size_t first, size_t end) {
    if (first >= end || oldEntries[end] == oldEntries[first]) return;
    Part parts[4];
    int n = 0;
    for (size_t q0 : {first, first + slice}) {
      const size_t q1 = std::min(q0 + (end - first), rows - 1);
      for (size_t q = q0; q <= q1 && n <= 4; ++q) {
        const std::uint32_t by = newStarts[q] - oldStarts[q];
        if (n > 0 && parts[n - 1].offset == by) {
          parts[n - 1].hi = oldStarts[q + 1];
        } else if (n < 4) {
          parts[n++] = {oldStarts[q], oldStarts[q + 1], by};
        } else {
          n = 5;
        }
      }
    }
    if (n <= 4)
      return plan.Add(false, oldEntries[first], oldEntries[end] - oldEntries[first], newEntries[first], parts, n);
    for (size_t r = first; r < end; ++r) {
      if (oldEntries[r + 1] == oldEntries[r]) continue;  // (the last row of a slice has no cubes)
      const size_t named[4] = {r, r + 1, r + slice, r + slice + 1};
      for (int k = 0; k < 4; ++k)
        parts[k] = {oldStarts[named[k]], oldStarts[named[k] + 1], newStarts[named[k]] - oldStarts[named[k]]};
      plan.Add(false, oldEntries[r], oldEntries[r + 1] - oldEntries[r], newEntries[r], parts, 4);
    }
  };
  size_t next = Row(grid, window.z0, 0);
  std::uint32_t sweptAt = 0;
  for (int z = window.z0; z < window.z1; ++z) {
    oldRows(next, Row(grid, z, window.y0));
    for (int y = window.y0; y < window.y1; ++y) {
      const size_t r = Row(grid, z, y);
      const size_t named[4] = {r, r + 1, r + slice, r + slice + 1};
      // The cubes next to the window also name the vertices of its outer columns, which lie at
      // the ends of the old middle: a part reaches over the old middle.
      Part parts[4];
      if (leftEntries[r] > 0) {
        for (int k = 0; k < 4; ++k) {
          const size_t q = named[k];
          parts[k] = {oldStarts[q], oldStarts[q + 1] - right[q], newStarts[q] - oldStarts[q]};
        }
        plan.Add(false, oldEntries[r], leftEntries[r], newEntries[r], parts, 4);
      }
      if (middleEntries[r] > 0) {
        for (int k = 0; k < 4; ++k) {
          const size_t q = named[k];
          parts[k] = {_windowStarts[q], _windowStarts[q] + middle[q], newStarts[q] + left[q] - _windowStarts[q]};
        }
        plan.Add(true, sweptAt, middleEntries[r], newEntries[r] + leftEntries[r], parts, 4);
        sweptAt += middleEntries[r];
      }
      // Right of the window: the same place from the row's end in both lists.
      if (rightEntries[r] > 0) {
        for (int k = 0; k < 4; ++k) {
          const size_t q = named[k];
          parts[k] = {oldStarts[q] + left[q], oldStarts[q + 1], newStarts[q + 1] - oldStarts[q + 1]};
        }
        plan.Add(false, oldEntries[r + 1] - rightEntries[r], rightEntries[r], newEntries[r + 1] - rightEntries[r],
                 parts, 4);
      }
    }
    next = Row(grid, z, window.y1);
  }
  oldRows(next, Row(grid, window.z1, 0));
  const size_t tail = Row(grid, window.z1, 0);
  const Part rest{oldStarts[tail], oldStarts[rows], newStarts[rows] - oldStarts[rows]};
  plan.Add(false, oldEntries[tail], oldEntries[rows] - oldEntries[tail], newEntries[tail], &rest, 1);
  plan.Finish();
  RearrangeRuns(mesh.MutableTriangles(), newEntries[rows], _runs, _windowRuns, swept);
}

void MetaballStoredFieldPatch::KeepCounts(const Grid& grid, const Window& window) {
  const auto& [left, middle, right] = _parts.vertices;
  const auto& [leftEntries, middleEntries, rightEntries] = _parts.entries;
  for (int z = window.z0; z <= window.z1; ++z)
    for (int y = window.y0; y <= window.y1; ++y) {
      const size_t r = Row(grid, z, y);
      _vertexRows[r] = left[r] + middle[r] + right[r];
      if (z < window.z1 && y < window.y1) _entryRows[r] = leftEntries[r] + middleEntries[r] + rightEntries[r];
    }
  _vertexStarts.swap(_newVertexStarts);
  _entryStarts.swap(_newEntryStarts);
}

std::size_t MetaballStoredFieldPatch::ByteCount() const {
  size_t counts = _vertexRows.capacity() + _entryRows.capacity() + _vertexStarts.capacity() + _entryStarts.capacity() +
                  _newVertexStarts.capacity() + _newEntryStarts.capacity() + _windowStarts.capacity();
  for (int k = 0; k < 3; ++k) counts += _parts.vertices[k].capacity() + _parts.entries[k].capacity();
  return counts * sizeof(std::uint32_t) + (_runs.capacity() + _windowRuns.capacity()) * sizeof(Run) +
         (_sliceLow.capacity() + _sliceHigh.capacity()) * sizeof(Vector3) +
         (_window.positions.capacity() + _window.normals.capacity()) * sizeof(Vector3) +
         _window.uvs.capacity() * sizeof(Vector2);
}

}  // namespace sg
