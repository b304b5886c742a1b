#pragma once
// The sample grid of one metaball build: 2h + 2 samples per axis around the box centre, h + 1
// spacings below it and h above it, h the smallest integer not below extent / spacing.
#include "engine/math/Vector.h"

#include <cstdint>

namespace sg {

/// Sample counts and coordinates of the grid laid over a sampling box.
struct MetaballSampleGrid {
  Vector3 center{0.0f};   ///< centre of the sampling box
  float cellSize = 0.0f;  ///< spacing, model units
  int h[3] = {0, 0, 0};   ///< spacings above the centre on each axis
  int n[3] = {0, 0, 0};   ///< samples on each axis, 2h + 2 (0 for a degenerate box)

  /// The grid over the box (center, extent) with spacing cellSize.
  static MetaballSampleGrid Layout(const Vector3& center, const Vector3& extent, float cellSize);

  /// Coordinate of sample index i on axis a: center + cellSize * (i - (h + 1)).
  float Coordinate(int a, int i) const { return center[a] + cellSize * static_cast<float>(i - (h[a] + 1)); }
  /// Number of samples, nx * ny * nz.
  std::int64_t SampleCount() const {
    return static_cast<std::int64_t>(n[0]) * static_cast<std::int64_t>(n[1]) * static_cast<std::int64_t>(n[2]);
  }
};

}  // namespace sg
