#pragma once
// Metaball spheres binned into a uniform grid for the ray-marched "Metaball" shader: cells
// half as wide as the field's reach, each listing the centre of every sphere whose reach box
// overlaps it, so that a sample sums only the list of its own cell instead of every sphere. Built by
// counting, a prefix sum and a fill into flat arrays that are kept from one build to the next.
#include "engine/math/Vector.h"

#include <span>
#include <vector>

namespace sg {

class SphereGrid {
 public:
  /// Cells at most; a wider spread of spheres gets wider cells.
  static constexpr int kMaxCells = 32768;

  /// Bins the centres (xyz of each entry) for a field that ends at reach from a centre.
  void Build(std::span<const Vector4> centres, float reach);

  Vector3 lo{0.0f};  ///< the box of every sphere's reach: a sample outside it has no field
  Vector3 hi{0.0f};
  float cell = 1.0f;             ///< edge of a cell, world units
  int dims[3] = {0, 0, 0};       ///< cells along x, y, z; cell (x, y, z) is x + dims[0] (y + dims[1] z)
  std::vector<float> ranges;     ///< per cell: its first entry and its entry count (two floats)
  std::vector<Vector4> entries;  ///< the centres, cell by cell

 private:
  std::vector<int> _fill;  ///< per cell, the next entry to fill
};

}  // namespace sg
