#pragma once
// A stored-field mesh patched in place after a small change of the map. The mesh lists
// vertices row by row (slice z, then row y, then x) and triangles cube row by cube row, so the
// part of each row around a changed box of samples is a contiguous run of the lists: these are
// swept again on the calling thread, their runs replaced, the parts between them moved, and
// their indices offset. The counts of every row are kept, and those of the parts left and
// right of the box counted from the inside bits, to find the runs. The cost grows with the
// box plus one move of the lists' tails.
#include "metaball/builder/MetaballStoredField.h"
#include "metaball/builder/MetaballSurfaceSweep.h"
#include "metaball/builder/MetaballVertexBatch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sg {

class Mesh;

/// Row counts of a stored-field mesh and the patching of a window of its rows.
class MetaballStoredFieldPatch {
 public:
  /// Samples of the grid per axis.
  struct Grid {
    int nx = 0, ny = 0, nz = 0;
  };

  /// The mesh was made anew: its rows are counted on the next Patch.
  void Forget() { _state = State::unknown; }
  /// Re-meshes the part of the grid around the samples lo to hi (inclusive), whose powers are
  /// all that changed since mesh was extracted from field (or patched), into mesh: the mesh a
  /// whole extraction gives, bit for bit (triangles not reversed), with the bounds
  /// Mesh::RecalculateBounds gives it. Marks the box in field first.
  /// False, leaving mesh as it was, when the window is too large to gain, a vertex would be
  /// refused or the vertices would reach params.mesh.vertexCap: a whole extraction has to run.
  bool Patch(MetaballStoredField& field, MetaballSweepBuffers& buffers, const MetaballVertexBatch::Params& params,
             const Grid& grid, const int lo[3], const int hi[3], Mesh& mesh);

  /// Bytes of scratch held.
  std::size_t ByteCount() const;

 private:
  enum class State { unknown, counted, refused };
  /// The part of the grid a patch sweeps again: vertex columns x0 to x1, rows y0 to y1, slices
  /// z0 to z1; cubes of columns x0 to x1 - 1, rows y0 to y1 - 1, layers z0 to z1 - 1.
  struct Window {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    std::uint32_t vertices = 0, entries = 0;  ///< of the window's own parts, after the change
  };
  /// A run of the new lists: old parts moved within them, or parts of the window's sweep. The
  /// indices of a triangle run name vertices of four rows, split where the second, third and
  /// fourth start; each row's are offset by its own amount.
  struct Run {
    bool window = false;
    std::size_t from = 0, count = 0, to = 0;
    std::uint32_t split[3] = {0, 0, 0};
    std::uint32_t offset[4] = {0, 0, 0, 0};
  };
  /// Counts of rows split in three at columns x0 and x1: vertices of edges starting left of
  /// x0, from x0 to x1 and right of x1; triangle list entries of cubes left of x0, from x0 to
  /// x1 - 1, and from x1 on. Per row z * ny + y.
  struct RowParts {
    std::vector<std::uint32_t> vertices[3], entries[3];
    void Resize(size_t rows);
  };

  /// Counts the rows y0 to y1 of slices z0 to z1 from field's bits into parts.
  static void CountRows(const MetaballStoredField& field, const Grid& grid, const int lo[3], const int hi[3], int x0,
                        int x1, RowParts& parts);
  /// Counts every row of the mesh; false when the counts are not the mesh's.
  bool CountMesh(const MetaballStoredField& field, const Grid& grid, const Mesh& mesh);
  /// The window around the samples lo to hi; false when it is too large to gain.
  static bool WindowAround(const Grid& grid, const int lo[3], const int hi[3], Window& window);
  /// Counts the window's rows after the change in three parts and where each row's middle
  /// starts in the window's sweep; false when an old row cannot hold its unchanged parts.
  bool CountWindow(const MetaballStoredField& field, const Grid& grid, Window& window);
  /// Sweeps the window's middle again into _window and buffers' triangles; false when it
  /// made other counts than CountWindow found (a refused vertex).
  bool SweepWindow(MetaballStoredField& field, MetaballSweepBuffers& buffers, const MetaballVertexBatch::Params& params,
                   const Grid& grid, const Window& window);
  /// Where every row starts in the new lists; false when the vertices are too few or reach
  /// vertexCap.
  bool PlanStarts(const Grid& grid, const Window& window, int vertexCap);
  /// Lays the vertex lists out anew: each window row's middle, and the old parts between them.
  void LayVertices(const Grid& grid, const Window& window, Mesh& mesh);
  /// Lays the triangle list out anew, every index offset by how far the row it names moved.
  void LayTriangles(const Grid& grid, const Window& window, const std::uint32_t* swept, Mesh& mesh);
  /// The window's rows take their new counts, and the new starts become the mesh's.
  void KeepCounts(const Grid& grid, const Window& window);
  /// The extremes of the vertices of slices z0 to z1 of mesh, whose rows are counted.
  void FindSliceBounds(const Grid& grid, int z0, int z1, const Mesh& mesh);
  /// The mesh's bounds from the slices' extremes (its own pass when one holds a NaN).
  void SetBounds(const Grid& grid, Mesh& mesh) const;
  size_t Row(const Grid& grid, int z, int y) const {
    return static_cast<size_t>(z) * static_cast<size_t>(grid.ny) + static_cast<size_t>(y);
  }

  State _state = State::unknown;
  std::vector<std::uint32_t> _vertexRows, _entryRows;      ///< per row z * ny + y of the mesh
  std::vector<std::uint32_t> _vertexStarts, _entryStarts;  ///< their running sums, one entry more
  RowParts _parts;  ///< of the window's rows, after the change
  std::vector<std::uint32_t> _newVertexStarts, _newEntryStarts;
  std::vector<std::uint32_t> _windowStarts;  ///< first vertex of each window row in the window's sweep
  /// The lowest and highest coordinates of each slice's vertices (of slices that have some).
  std::vector<Vector3> _sliceLow, _sliceHigh;
  std::vector<Run> _runs, _windowRuns;       ///< old parts moved, and the window's parts copied in
  MetaballSweepOutput _window;  ///< the window's sweep
};

}  // namespace sg
