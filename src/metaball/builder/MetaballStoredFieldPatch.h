#pragma once
// A stored-field mesh patched in place after a small change of the map. The mesh lists
// vertices row by row (slice z, then row y) and triangles cube row by cube row, so the rows
// around a changed box of samples are contiguous runs of the lists: they are swept again on
// the calling thread, their runs replaced, the rows between them moved, and every index
// after them offset. The counts of every row are kept to find the runs. The cost grows with
// the rows around the box plus one move of the lists' tails.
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
  /// A window of the grid.
  struct Grid {
    int nx = 0, ny = 0, nz = 0;
  };

  /// The mesh was made anew: its rows are counted on the next Patch.
  void Forget() { _state = State::unknown; }
  /// Re-meshes the rows around the samples lo to hi (inclusive), whose powers are all that
  /// changed since mesh was extracted from field (or patched), into mesh: the mesh a whole
  /// extraction gives, bit for bit (triangles not reversed). Marks the box in field first.
  /// False, leaving mesh as it was, when the window is too large to gain, a vertex would be
  /// refused or the vertices would reach vertexCap: a whole extraction has to run.
  bool Patch(MetaballStoredField& field, MetaballSweepBuffers& buffers, const MetaballVertexBatch::Params& params,
             const Grid& grid, const int lo[3], const int hi[3], int vertexCap, Mesh& mesh);

  /// Bytes of scratch held.
  std::size_t ByteCount() const;

 private:
  enum class State { unknown, counted, refused };
  /// A run of the new lists: old rows moved within them, or rows of the window's sweep; the
  /// indices of a triangle run are offset by low below split and by high from it.
  struct Run {
    bool window = false;
    std::size_t from = 0, count = 0, to = 0;
    std::uint32_t split = 0, low = 0, high = 0;
  };

  /// Counts vertices per row and triangle list entries per cube row of slices z0 to z1, rows
  /// y0 to y1 from field's bits into vertexRows and entryRows (z * ny + y).
  static void CountRows(const MetaballStoredField& field, const Grid& grid, int z0, int z1, int y0, int y1,
                        std::uint32_t* vertexRows, std::uint32_t* entryRows);
  /// Counts every row of the mesh; false when the counts are not the mesh's.
  bool CountMesh(const MetaballStoredField& field, const Grid& grid, const Mesh& mesh);

  State _state = State::unknown;
  std::vector<std::uint32_t> _vertexRows, _entryRows;      ///< per row z * ny + y of the mesh
  std::vector<std::uint32_t> _vertexStarts, _entryStarts;  ///< their running sums, one entry more
  std::vector<std::uint32_t> _newVertexRows, _newEntryRows;    ///< of the window's rows
  std::vector<std::uint32_t> _newVertexStarts, _newEntryStarts;
  std::vector<std::uint32_t> _windowStarts;  ///< first vertex of each window row in the window's sweep
  std::vector<Run> _runs;
  MetaballSweepOutput _window;  ///< the window's sweep
};

}  // namespace sg
