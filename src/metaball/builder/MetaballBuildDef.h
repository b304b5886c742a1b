#pragma once
// The settings of one mesh build from cells, gathered so that a caller names only what it
// changes; the defaults are those of a new seed.
#include "engine/math/Geometry.h"
#include "engine/math/Vector.h"

#include <optional>

namespace sg {

/// How the builder samples and dresses one mesh (see MetaballBuilder::CreateMesh).
struct MetaballBuildDef {
  float powerThreshold = 0.15f;                      ///< field value at which the surface lies
  float gridCellSize = 0.2f;                         ///< grid spacing, model units, unless bAutoGridSize
  Vector3 uDir{1.0f, 0.0f, 0.0f};                    ///< u = (position + uvOffset) . uDir
  Vector3 vDir{0.0f, 1.0f, 0.0f};                    ///< v = (position + uvOffset) . vDir
  Vector3 uvOffset{0.0f};                            ///< model units
  bool bReverse = false;                             ///< surface facing inwards
  std::optional<Bounds> fixedBounds = std::nullopt;  ///< sampling box instead of the cells' own box
  bool bAutoGridSize = false;                        ///< derive the spacing from autoGridQuarity
  float autoGridQuarity = 0.2f;                      ///< 0 to 1: about this share of MaxGridCellCount() cells
  bool withColor = true;                             ///< vertex colours from the cells' colours
  int threadCount = 0;                               ///< threads of the build: 0 all cores, 1 serial (same mesh)
  double maxGridCellCount = 0.0;                     ///< cell limit of this build; 0 or less: MaxGridCellCount()
  int maxVertexCount = 0;                            ///< vertex budget of this build; 0 or less: MaxVertexCount()
};

}  // namespace sg
