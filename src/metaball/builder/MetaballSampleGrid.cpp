#include "metaball/builder/MetaballSampleGrid.h"

#include <cmath>

namespace sg {

MetaballSampleGrid MetaballSampleGrid::Layout(const Vector3& center, const Vector3& extent, float cellSize) {
  // Keeps absurd boxes (callers bound the cell count) from overflowing the integer counts.
  constexpr float kMaxSpacings = 1 << 24;
  MetaballSampleGrid grid;
  grid.center = center;
  grid.cellSize = cellSize;
  for (int a = 0; a < 3; ++a) {
    const float k = std::ceil(extent[a] / cellSize);
    int h = -1;
    if (k >= 0.0f) h = k < kMaxSpacings ? static_cast<int>(k) : static_cast<int>(kMaxSpacings);
    grid.h[a] = h;
    grid.n[a] = 2 * h + 2;
  }
  return grid;
}

}  // namespace sg
