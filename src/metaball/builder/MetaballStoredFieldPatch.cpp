#include "metaball/builder/MetaballStoredFieldPatch.h"

#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBitRows.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace sg {

namespace {

// A vertex reads the powers one sample around both ends of its edge, so changed samples move
// vertices up to two rows below them and one above. The window reaches one row further, so
// that its first and last rows and slices keep their vertices: the cube rows just outside it,
// which use them, only need their indices offset.
constexpr int kBelow = 3, kAbove = 2;
// Windows of more than this share of the grid's rows go to a whole extraction on all cores.
constexpr int kMaxWindowShare = 4;

// Replaces entries [from, to) of list by the first count of with, moving the tail once. The
// lists hold plain floats and indices, copied as bytes.
template <class T>
void Replace(std::vector<T>& list, size_t from, size_t to, const std::vector<T>& with, size_t count) {
  const size_t tail = list.size() - to;
  if (count > to - from) list.resize(list.size() + (count - (to - from)));
  if (tail > 0) std::memmove(static_cast<void*>(list.data() + from + count), list.data() + to, tail * sizeof(T));
  if (count > 0) std::memcpy(static_cast<void*>(list.data() + from), with.data(), count * sizeof(T));
  if (count < to - from) list.resize(from + count + tail);
}

// Joins the runs of old lists and of the window's sweep into span.
template <class T, class Run>
void Assemble(const std::vector<Run>& runs, const std::vector<T>& old, const std::vector<T>& window,
              std::vector<T>& span) {
  size_t total = 0;
  for (const Run& run : runs) total += run.count;
  span.resize(total);
  T* out = span.data();
  for (const Run& run : runs) {
    if (run.count > 0) std::memcpy(static_cast<void*>(out), (run.window ? window : old).data() + run.begin, run.count * sizeof(T));
    out += run.count;
  }
}

// Copies count triangle list entries of a cube row, each index offset by low when it names a
// vertex of the row's lower slice (below split) and by high otherwise (offsets modulo 2^32).
std::uint32_t* Offset(const std::uint32_t* from, size_t count, std::uint32_t split, std::uint32_t low,
                      std::uint32_t high, std::uint32_t* out) {
  for (size_t i = 0; i < count; ++i) out[i] = from[i] + (from[i] < split ? low : high);
  return out + count;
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

  // Vertices: from the window's first row to its last, runs of old rows between the window's
  // rows of each slice.
  const size_t firstRow = row(z0, y0), endRow = row(z1, y1) + 1;
  _runs.clear();
  size_t next = firstRow;
  for (int z = z0; z <= z1; ++z) {
    const size_t from = row(z, y0), to = row(z, y1) + 1;
    if (from > next) _runs.push_back({false, _vertexStarts[next], _vertexStarts[from] - _vertexStarts[next]});
    _runs.push_back({true, _windowStarts[from], _windowStarts[to - 1] + _vertexRows[to - 1] - _windowStarts[from]});
    next = to;
  }
  std::vector<Vector3>& positions = mesh.MutableVertices();
  std::vector<Vector3>& normals = mesh.MutableNormals();
  std::vector<Vector2>& uvs = mesh.MutableUv();
  Assemble(_runs, positions, _window.positions, _spanPositions);
  Assemble(_runs, normals, _window.normals, _spanNormals);
  Assemble(_runs, uvs, _window.uvs, _spanUvs);
  const size_t oldFrom = _vertexStarts[firstRow], oldTo = _vertexStarts[endRow];
  Replace(positions, oldFrom, oldTo, _spanPositions, _spanPositions.size());
  Replace(normals, oldFrom, oldTo, _spanNormals, _spanNormals.size());
  Replace(uvs, oldFrom, oldTo, _spanUvs, _spanUvs.size());

  // Triangles: the window's cube rows with their indices moved from the sweep's numbering to
  // the mesh's, the old cube rows of the window's layers between them with theirs offset by how
  // far their rows moved (where the window meets a face of the grid, its first and last slices
  // may have moved rows), and the cube rows after them by the change in vertex count.
  const size_t firstCube = row(z0, 0), endCube = row(z1, 0);
  _spanTriangles.resize(_newEntryStarts[endCube] - _newEntryStarts[firstCube]);
  std::vector<std::uint32_t>& triangles = mesh.MutableTriangles();
  const std::uint32_t* swept = buffers.triangles.data();
  std::uint32_t* out = _spanTriangles.data();
  const size_t slice = static_cast<size_t>(ny);
  auto offsetOld = [&](size_t from, size_t to) {
    for (size_t r = from; r < to; ++r)
      out = Offset(triangles.data() + _entryStarts[r], _entryStarts[r + 1] - _entryStarts[r],
                   _vertexStarts[r + slice], _newVertexStarts[r] - _vertexStarts[r],
                   _newVertexStarts[r + slice] - _vertexStarts[r + slice], out);
  };
  next = firstCube;
  for (int z = z0; z < z1; ++z) {
    offsetOld(next, row(z, y0));
    for (int y = y0; y < y1; ++y) {
      const size_t r = row(z, y);
      out = Offset(swept, _entryRows[r], _windowStarts[r + slice], _newVertexStarts[r] - _windowStarts[r],
                   _newVertexStarts[r + slice] - _windowStarts[r + slice], out);
      swept += _entryRows[r];
    }
    next = row(z, y1);
  }
  offsetOld(next, endCube);
  const size_t entryFrom = _entryStarts[firstCube];
  Replace(triangles, entryFrom, _entryStarts[endCube], _spanTriangles, _spanTriangles.size());
  const std::uint32_t moved = vertices - _vertexStarts[rows];
  if (moved != 0)
    for (size_t i = entryFrom + _spanTriangles.size(); i < triangles.size(); ++i) triangles[i] += moved;

  _vertexStarts.swap(_newVertexStarts);
  _entryStarts.swap(_newEntryStarts);
  return true;
}

std::size_t MetaballStoredFieldPatch::ByteCount() const {
  const size_t counts = _vertexRows.capacity() + _entryRows.capacity() + _vertexStarts.capacity() +
                        _entryStarts.capacity() + _newVertexRows.capacity() + _newEntryRows.capacity() +
                        _newVertexStarts.capacity() + _newEntryStarts.capacity() + _windowStarts.capacity() +
                        _spanTriangles.capacity();
  return counts * sizeof(std::uint32_t) + _runs.capacity() * sizeof(Run) +
         (_window.positions.capacity() + _window.normals.capacity() + _spanPositions.capacity() +
          _spanNormals.capacity()) *
             sizeof(Vector3) +
         (_window.uvs.capacity() + _spanUvs.capacity()) * sizeof(Vector2);
}

}  // namespace sg
