#include "metaball/builder/MetaballStoredFieldPatch.h"

#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBitRows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace sg {

namespace {

// A vertex reads the powers one sample around both ends of its edge, so changed samples move
// vertices up to two rows below them and one above. The window reaches one row further, so
// that its first and last rows and slices keep their vertices: the cube rows just outside it,
// which use them, only need their indices offset.
constexpr int kBelow = 3, kAbove = 2;
// Windows of more than this share of the grid's rows go to a whole extraction on all cores.
constexpr int kMaxWindowShare = 4;

// Offsets an index by low when it names a vertex below split, by high otherwise (modulo 2^32).
inline std::uint32_t Offset(std::uint32_t index, std::uint32_t split, std::uint32_t low, std::uint32_t high) {
  return index + (index < split ? low : high);
}

// Copies count indices from src to dst, offset (see above); the two may overlap either way.
// Eight at a time, each eight read before they are written.
void MoveOffset(std::uint32_t* dst, const std::uint32_t* src, size_t count, std::uint32_t split, std::uint32_t low,
                std::uint32_t high) {
  constexpr size_t kChunk = 8;
  std::uint32_t chunk[kChunk];
  auto move = [&](size_t i) {
    std::memcpy(chunk, src + i, sizeof chunk);
    for (std::uint32_t& v : chunk) v = Offset(v, split, low, high);
    std::memcpy(dst + i, chunk, sizeof chunk);
  };
  const size_t whole = count - count % kChunk;
  if (dst <= src) {
    for (size_t i = 0; i < whole; i += kChunk) move(i);
    for (size_t i = whole; i < count; ++i) dst[i] = Offset(src[i], split, low, high);
  } else {
    for (size_t i = count; i > whole; --i) dst[i - 1] = Offset(src[i - 1], split, low, high);
    for (size_t i = whole; i > 0; i -= kChunk) move(i - kChunk);
  }
}

// Lays the runs of a list out anew in place: old parts moved (runs moving towards the front
// first, front to back, then those moving back, back to front, so that no run overwrites one
// not moved yet), then the window's parts copied in. Vertex lists hold plain floats, moved as
// bytes; index lists are offset as they move.
template <class T, class Run>
void Lay(std::vector<T>& list, size_t size, const std::vector<Run>& runs, const T* window) {
  if (size > list.size()) list.resize(size);
  T* data = list.data();
  auto move = [&](const Run& run) {
    if constexpr (std::is_same_v<T, std::uint32_t>) {
      MoveOffset(data + run.to, data + run.from, run.count, run.split, run.low, run.high);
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
      for (size_t i = 0; i < run.count; ++i) data[run.to + i] = Offset(window[run.from + i], run.split, run.low, run.high);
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

void MetaballStoredFieldPatch::CountRows(const MetaballStoredField& field, const Grid& grid, int z0, int z1, int y0,
                                         int y1, std::uint32_t* vertexRows, std::uint32_t* entryRows) {
  const std::array<MetaballCaseTriangles, 256>& cases = MetaballCompactCases();
  const int words = field.wordsPerRow();
  const size_t stride = static_cast<size_t>(words);
  for (int z = z0; z <= z1; ++z) {
    const std::uint64_t* bits = field.Bits(z);
    const std::uint64_t* above = z + 1 < grid.nz ? field.Bits(z + 1) : nullptr;
    for (int y = y0; y <= y1; ++y) {
      // The rows of the cube corners: (y, z), (y + 1, z), (y, z + 1), (y + 1, z + 1).
      const std::uint64_t* rows[4] = {bits + static_cast<size_t>(y) * stride, nullptr, nullptr, nullptr};
      if (y + 1 < grid.ny) rows[1] = rows[0] + stride;
      if (above) rows[2] = above + static_cast<size_t>(y) * stride;
      if (rows[1] && rows[2]) rows[3] = rows[2] + stride;
      std::uint32_t vertices = 0, entries = 0;
      for (int w = 0; w < words; ++w) {
        std::uint64_t corner[8] = {};
        for (int k = 0; k < 4; ++k)
          if (rows[k]) {
            corner[2 * k] = rows[k][w];
            corner[2 * k + 1] = BitRows::NextSample(rows[k], w, words);
          }
        const std::uint64_t edgeStarts = BitRows::EdgeStartMask(w, grid.nx);
        vertices += static_cast<std::uint32_t>(std::popcount((corner[0] ^ corner[1]) & edgeStarts) +
                                               std::popcount(corner[0] ^ corner[2]) +
                                               std::popcount(corner[0] ^ corner[4]));
        if (!rows[3]) continue;
        std::uint64_t all = corner[0], any = corner[0];
        for (int c = 1; c < 8; ++c) {
          all &= corner[c];
          any |= corner[c];
        }
        for (std::uint64_t mixed = any & ~all & edgeStarts; mixed; mixed &= mixed - 1) {
          const int b = std::countr_zero(mixed);
          unsigned caseNumber = 0;
          for (int c = 0; c < 8; ++c) caseNumber |= static_cast<unsigned>((corner[c] >> b) & 1) << c;
          entries += cases[caseNumber].count;
        }
      }
      const size_t r = static_cast<size_t>(z) * static_cast<size_t>(grid.ny) + static_cast<size_t>(y);
      vertexRows[r] = vertices;
      entryRows[r] = entries;
    }
  }
}

bool MetaballStoredFieldPatch::CountMesh(const MetaballStoredField& field, const Grid& grid, const Mesh& mesh) {
  const size_t rows = static_cast<size_t>(grid.ny) * static_cast<size_t>(grid.nz);
  _vertexRows.resize(rows);
  _entryRows.resize(rows);
  CountRows(field, grid, 0, grid.nz - 1, 0, grid.ny - 1, _vertexRows.data(), _entryRows.data());
  RunningSums(_vertexRows, _vertexStarts);
  RunningSums(_entryRows, _entryStarts);
  // Fewer vertices than a refused one would leave, or no triangles below four vertices.
  return mesh.vertexCount() >= 4 && _vertexStarts[rows] == static_cast<std::uint32_t>(mesh.vertexCount()) &&
         _entryStarts[rows] == mesh.triangles().size();
}

bool MetaballStoredFieldPatch::Patch(MetaballStoredField& field, MetaballSweepBuffers& buffers,
                                     const MetaballVertexBatch::Params& params, const Grid& grid, const int lo[3],
                                     const int hi[3], int vertexCap, Mesh& mesh) {
  if (lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]) return true;  // nothing changed
  if (_state == State::refused) return false;
  const int ny = grid.ny, nz = grid.nz;
  const int z0 = std::max(0, lo[2] - kBelow), z1 = std::min(nz - 1, hi[2] + kAbove);
  const int y0 = std::max(0, lo[1] - kBelow), y1 = std::min(ny - 1, hi[1] + kAbove);
  const size_t rows = static_cast<size_t>(ny) * static_cast<size_t>(nz);
  if (z1 <= z0 || y1 <= y0 ||
      static_cast<size_t>(z1 - z0 + 1) * static_cast<size_t>(y1 - y0 + 1) * kMaxWindowShare > rows)
    return false;
  // The bits still are the mesh's: count its rows before marking the box.
  if (_state == State::unknown) {
    if (!CountMesh(field, grid, mesh)) {
      _state = State::refused;
      return false;
    }
    _state = State::counted;
  }
  field.MarkBox(lo, hi, params.threshold);

  // The window's new counts, and its rows swept again: vertex rows y0 to y1 of slices z0 to
  // z1, cube rows y0 to y1 - 1 of layers z0 to z1 - 1.
  _newVertexRows.resize(rows);
  _newEntryRows.resize(rows);
  _windowStarts.resize(rows);
  CountRows(field, grid, z0, z1, y0, y1, _newVertexRows.data(), _newEntryRows.data());
  auto row = [ny](int z, int y) { return static_cast<size_t>(z) * static_cast<size_t>(ny) + static_cast<size_t>(y); };
  std::uint32_t windowVertices = 0, windowEntries = 0;
  for (int z = z0; z <= z1; ++z)
    for (int y = y0; y <= y1; ++y) {
      _windowStarts[row(z, y)] = windowVertices;
      windowVertices += _newVertexRows[row(z, y)];
      if (z < z1 && y < y1) windowEntries += _newEntryRows[row(z, y)];
    }
  MetaballSurfaceSweep<MetaballStoredField> surface(field, buffers, _window, grid.nx, ny, nz, params, false,
                                                    0x7fffffff, _window.positions.capacity());
  surface.Rows(y0, y1 + 1);
  for (int z = z0; z <= z1; ++z) {
    surface.SweepSlice(z);
    if (z > z0) surface.StitchLayer(z - 1);
  }
  // A refused vertex leaves fewer than the crossings counted.
  if (static_cast<std::uint32_t>(surface.vertexCount()) != windowVertices ||
      surface.triangleEntryCount() != windowEntries)
    return false;

  // The new counts of every row, and where the rows start in the new lists.
  for (int z = z0; z <= z1; ++z)
    for (int y = y0; y <= y1; ++y) {
      std::swap(_vertexRows[row(z, y)], _newVertexRows[row(z, y)]);
      if (z < z1 && y < y1) std::swap(_entryRows[row(z, y)], _newEntryRows[row(z, y)]);
    }
  RunningSums(_vertexRows, _newVertexStarts);
  RunningSums(_entryRows, _newEntryStarts);
  const std::uint32_t vertices = _newVertexStarts[rows];
  if (vertices < 4 || vertices >= static_cast<std::uint32_t>(vertexCap)) {
    // The mesh stays the old one, whose counts these were.
    for (int z = z0; z <= z1; ++z)
      for (int y = y0; y <= y1; ++y) {
        std::swap(_vertexRows[row(z, y)], _newVertexRows[row(z, y)]);
        if (z < z1 && y < y1) std::swap(_entryRows[row(z, y)], _newEntryRows[row(z, y)]);
      }
    return false;
  }

  // Vertices: the window's rows of each slice, the old rows between them and the rows after
  // them.
  const size_t endRow = row(z1, y1) + 1;
  const std::uint32_t* oldStarts = _vertexStarts.data();
  const std::uint32_t* newStarts = _newVertexStarts.data();
  _runs.clear();
  size_t next = row(z0, y0);
  for (int z = z0; z <= z1; ++z) {
    const size_t from = row(z, y0), to = row(z, y1) + 1;
    if (from > next) _runs.push_back({false, oldStarts[next], oldStarts[from] - oldStarts[next], newStarts[next]});
    _runs.push_back({true, _windowStarts[from], _windowStarts[to - 1] + _vertexRows[to - 1] - _windowStarts[from],
                     newStarts[from]});
    next = to;
  }
  _runs.push_back({false, oldStarts[endRow], oldStarts[rows] - oldStarts[endRow], newStarts[endRow]});
  Lay(mesh.MutableVertices(), vertices, _runs, _window.positions.data());
  Lay(mesh.MutableNormals(), vertices, _runs, _window.normals.data());
  Lay(mesh.MutableUv(), vertices, _runs, _window.uvs.data());

  // Triangles: the window's cube rows with their indices moved from the sweep's numbering to
  // the mesh's, the old cube rows of the window's layers between them with theirs offset by how
  // far their rows moved (where the window meets a face of the grid, its first and last slices
  // may have moved rows), and the cube rows after them by the change in vertex count.
  const size_t endCube = row(z1, 0);
  const std::uint32_t* oldEntries = _entryStarts.data();
  const std::uint32_t* newEntries = _newEntryStarts.data();
  const size_t slice = static_cast<size_t>(ny);
  _runs.clear();
  auto oldRows = [&](size_t from, size_t to) {
    for (size_t r = from; r < to; ++r)
      _runs.push_back({false, oldEntries[r], oldEntries[r + 1] - oldEntries[r], newEntries[r], oldStarts[r + slice],
                       newStarts[r] - oldStarts[r], newStarts[r + slice] - oldStarts[r + slice]});
  };
  next = row(z0, 0);
  std::uint32_t swept = 0;
  for (int z = z0; z < z1; ++z) {
    oldRows(next, row(z, y0));
    for (int y = y0; y < y1; ++y) {
      const size_t r = row(z, y);
      _runs.push_back({true, swept, _entryRows[r], newEntries[r], _windowStarts[r + slice],
                       newStarts[r] - _windowStarts[r], newStarts[r + slice] - _windowStarts[r + slice]});
      swept += _entryRows[r];
    }
    next = row(z, y1);
  }
  oldRows(next, endCube);
  const std::uint32_t moved = vertices - oldStarts[rows];
  _runs.push_back({false, oldEntries[endCube], oldEntries[rows] - oldEntries[endCube], newEntries[endCube], 0, 0, moved});
  Lay(mesh.MutableTriangles(), newEntries[rows], _runs, buffers.triangles.data());

  _vertexStarts.swap(_newVertexStarts);
  _entryStarts.swap(_newEntryStarts);
  return true;
}

std::size_t MetaballStoredFieldPatch::ByteCount() const {
  const size_t counts = _vertexRows.capacity() + _entryRows.capacity() + _vertexStarts.capacity() +
                        _entryStarts.capacity() + _newVertexRows.capacity() + _newEntryRows.capacity() +
                        _newVertexStarts.capacity() + _newEntryStarts.capacity() + _windowStarts.capacity();
  return counts * sizeof(std::uint32_t) + _runs.capacity() * sizeof(Run) +
         (_window.positions.capacity() + _window.normals.capacity()) * sizeof(Vector3) +
         _window.uvs.capacity() * sizeof(Vector2);
}

}  // namespace sg
