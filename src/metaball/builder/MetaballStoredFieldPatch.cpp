#include "metaball/builder/MetaballStoredFieldPatch.h"

#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBitRows.h"
#include "metaball/builder/MetaballCpu.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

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

// Rearranges the runs of a list in place: old parts moved (runs moving towards the front
// first, front to back, then those moving back, back to front, so that no run overwrites one
// not moved yet), then the window's parts copied in. Vertex lists hold plain floats, moved as
// bytes; index lists are offset as they move.
template <class T, class Run>
void RearrangeRuns(std::vector<T>& list, size_t size, const std::vector<Run>& runs, const T* window) {
  if (size > list.size()) list.resize(size);
  T* data = list.data();
  auto move = [&](const Run& run) {
    if constexpr (std::is_same_v<T, std::uint32_t>) {
      MoveOffset(data + run.to, data + run.from, run.count, run.split, run.offset);
    } else if (run.count > 0) {
      std::memmove(static_cast<void*>(data + run.to), data + run.from, run.count * sizeof(T));
    }
  };
  for (const Run& run : runs)
    if (!run.window && run.to <= run.from) move(run);
  for (auto it = runs.rbegin(); it != runs.rend(); ++it)
    if (!it->window && it->to > it->from) move(*it);
  for (const Run& run : runs) {
    if (!run.window) continue;
    if constexpr (std::is_same_v<T, std::uint32_t>) {
      MoveOffset(data + run.to, window + run.from, run.count, run.split, run.offset);
    } else if (run.count > 0) {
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
          vertices[k] += static_cast<std::uint32_t>(std::popcount((corner[0] ^ corner[1]) & edgeStarts & vertexParts[k]) +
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
  return mesh.vertexCount() >= 4 && _vertexStarts[rows] == static_cast<std::uint32_t>(mesh.vertexCount()) &&
         _entryStarts[rows] == mesh.triangles().size();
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
  for (int z = window.z0; z < grid.nz; ++z)
    for (int y = 0; y < grid.ny; ++y, ++r) {
      _newVertexStarts[r] = vertexSum;
      _newEntryStarts[r] = entrySum;
      const bool windowRow = z <= window.z1 && y >= window.y0 && y <= window.y1;
      vertexSum += windowRow ? left[r] + middle[r] + right[r] : _vertexRows[r];
      entrySum += windowRow && z < window.z1 && y < window.y1 ? leftEntries[r] + middleEntries[r] + rightEntries[r]
                                                              : _entryRows[r];
    }
  _newVertexStarts[rows] = vertexSum;
  _newEntryStarts[rows] = entrySum;
  return vertexSum >= 4 && vertexSum < static_cast<std::uint32_t>(vertexCap);
}

void MetaballStoredFieldPatch::LayVertices(const Grid& grid, const Window& window, Mesh& mesh) {
  // Each window row's middle, and the old parts between them (the right of one row, the rows
  // outside the window, the left of the next) moved as one run.
  const size_t rows = static_cast<size_t>(grid.ny) * static_cast<size_t>(grid.nz);
  const auto& [left, middle, right] = _parts.vertices;
  const std::uint32_t* oldStarts = _vertexStarts.data();
  const std::uint32_t* newStarts = _newVertexStarts.data();
  _runs.clear();
  size_t oldAt = oldStarts[Row(grid, window.z0, window.y0)], newAt = newStarts[Row(grid, window.z0, window.y0)];
  for (int z = window.z0; z <= window.z1; ++z)
    for (int y = window.y0; y <= window.y1; ++y) {
      const size_t r = Row(grid, z, y);
      _runs.push_back({false, oldAt, oldStarts[r] + left[r] - oldAt, newAt});
      _runs.push_back({true, _windowStarts[r], middle[r], newStarts[r] + left[r]});
      oldAt = oldStarts[r + 1] - right[r];
      newAt = newStarts[r + 1] - right[r];
    }
  _runs.push_back({false, oldAt, oldStarts[rows] - oldAt, newAt});
  const std::uint32_t vertices = newStarts[rows];
  RearrangeRuns(mesh.MutableVertices(), vertices, _runs, _window.positions.data());
  RearrangeRuns(mesh.MutableNormals(), vertices, _runs, _window.normals.data());
  RearrangeRuns(mesh.MutableUv(), vertices, _runs, _window.uvs.data());
}

void MetaballStoredFieldPatch::LayTriangles(const Grid& grid, const Window& window, const std::uint32_t* swept,
                                            Mesh& mesh) {
  // Triangles of the window's layers, cube row by cube row: each index moves with the row it
  // names (rows (z, y), (z, y + 1), (z + 1, y), (z + 1, y + 1)). Old cubes left of the window
  // name vertices that keep their place from their row's start, those right of it from their
  // row's end; the window's own cubes name the window's sweep. Where the window meets a face
  // of the grid its first and last slices may have changed, so its first and last layers are
  // offset whole; the cube rows after them move by the change in vertex count.
  const size_t rows = static_cast<size_t>(grid.ny) * static_cast<size_t>(grid.nz);
  const std::vector<std::uint32_t>& left = _parts.vertices[0];
  const auto& [leftEntries, middleEntries, rightEntries] = _parts.entries;
  const std::uint32_t* oldStarts = _vertexStarts.data();
  const std::uint32_t* newStarts = _newVertexStarts.data();
  const std::uint32_t* oldEntries = _entryStarts.data();
  const std::uint32_t* newEntries = _newEntryStarts.data();
  const size_t slice = static_cast<size_t>(grid.ny);
  _runs.clear();
  auto cubeRun = [&](bool fromWindow, size_t source, size_t n, size_t at, size_t r, const std::uint32_t* starts,
                     const std::uint32_t* targets) {
    const size_t named[4] = {r, r + 1, r + slice, r + slice + 1};
    Run run{fromWindow, source, n, at};
    for (int k = 0; k < 3; ++k) run.split[k] = starts[named[k + 1]];
    for (int k = 0; k < 4; ++k) run.offset[k] = targets[k] - starts[named[k]];
    _runs.push_back(run);
  };
  auto oldRows = [&](size_t first, size_t end) {
    for (size_t r = first; r < end; ++r) {
      const std::uint32_t targets[4] = {newStarts[r], newStarts[r + 1], newStarts[r + slice],
                                        newStarts[r + slice + 1]};
      cubeRun(false, oldEntries[r], oldEntries[r + 1] - oldEntries[r], newEntries[r], r, oldStarts, targets);
    }
  };
  size_t next = Row(grid, window.z0, 0);
  std::uint32_t sweptAt = 0;
  for (int z = window.z0; z < window.z1; ++z) {
    oldRows(next, Row(grid, z, window.y0));
    for (int y = window.y0; y < window.y1; ++y) {
      const size_t r = Row(grid, z, y);
      const size_t named[4] = {r, r + 1, r + slice, r + slice + 1};
      std::uint32_t targets[4];
      for (int k = 0; k < 4; ++k) targets[k] = newStarts[named[k]];
      cubeRun(false, oldEntries[r], leftEntries[r], newEntries[r], r, oldStarts, targets);
      for (int k = 0; k < 4; ++k) targets[k] = newStarts[named[k]] + left[named[k]];
      cubeRun(true, sweptAt, middleEntries[r], newEntries[r] + leftEntries[r], r, _windowStarts.data(), targets);
      sweptAt += middleEntries[r];
      // Right of the window: the same place from the row's end in both lists.
      std::uint32_t ends[4];
      for (int k = 0; k < 4; ++k) {
        targets[k] = newStarts[named[k] + 1];
        ends[k] = oldStarts[named[k] + 1];
      }
      Run run{false, oldEntries[r + 1] - rightEntries[r], rightEntries[r], newEntries[r + 1] - rightEntries[r]};
      for (int k = 0; k < 3; ++k) run.split[k] = oldStarts[named[k + 1]];
      for (int k = 0; k < 4; ++k) run.offset[k] = targets[k] - ends[k];
      _runs.push_back(run);
    }
    next = Row(grid, z, window.y1);
  }
  oldRows(next, Row(grid, window.z1, 0));
  const size_t tail = Row(grid, window.z1, 0);
  Run rest{false, oldEntries[tail], oldEntries[rows] - oldEntries[tail], newEntries[tail]};
  for (std::uint32_t& o : rest.offset) o = newStarts[rows] - oldStarts[rows];
  _runs.push_back(rest);
  RearrangeRuns(mesh.MutableTriangles(), newEntries[rows], _runs, swept);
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
  size_t counts = _vertexRows.capacity() + _entryRows.capacity() + _vertexStarts.capacity() +
                  _entryStarts.capacity() + _newVertexStarts.capacity() + _newEntryStarts.capacity() +
                  _windowStarts.capacity();
  for (int k = 0; k < 3; ++k) counts += _parts.vertices[k].capacity() + _parts.entries[k].capacity();
  return counts * sizeof(std::uint32_t) + _runs.capacity() * sizeof(Run) +
         (_window.positions.capacity() + _window.normals.capacity()) * sizeof(Vector3) +
         _window.uvs.capacity() * sizeof(Vector2);
}

}  // namespace sg
