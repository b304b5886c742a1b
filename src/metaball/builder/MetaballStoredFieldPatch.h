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
  /// whole extraction gives, bit for bit (triangles not reversed). Marks the box in field first.
  /// False, leaving mesh as it was, when the window is too large to gain, a vertex would be
  /// refused or the vertices would reach params.mesh.vertexCap: a whole extraction has to run.
  bool Patch(MetaballStoredField& field, MetaballSweepBuffers& buffers, const MetaballVertexBatch::Params& params,
             const Grid& grid, const int lo[3], const int hi[3], Mesh& mesh);

  /// Bytes of scratch held.
  std::size_t ByteCount() const;

 private:
  enum class State { unknown, counted, refused };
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

  State _state = State::unknown;
  std::vector<std::uint32_t> _vertexRows, _entryRows;      ///< per row z * ny + y of the mesh
  std::vector<std::uint32_t> _vertexStarts, _entryStarts;  ///< their running sums, one entry more
  RowParts _parts;  ///< of the window's rows, after the change
  std::vector<std::uint32_t> _newVertexStarts, _newEntryStarts;
  std::vector<std::uint32_t> _windowStarts;  ///< first vertex of each window row in the window's sweep
  std::vector<Run> _runs;
  MetaballSweepOutput _window;  ///< the window's sweep
};

}  // namespace sg
