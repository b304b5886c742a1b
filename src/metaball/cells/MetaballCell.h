#pragma once
// One soft sphere of a metaball: centre, radius of influence, signed density and colour.
#include "engine/math/Vector.h"

#include <string>

namespace sg {

/// A cell: plain data, always held by std::shared_ptr and shared by reference between a
/// cluster or tree, the mesh builder and the per-cell object made for it. That object refers
/// to its cell, never the reverse (so no cycle); the cell only names it, through `tag`.
class MetaballCell {
 public:
  MetaballCell() = default;
  virtual ~MetaballCell() = default;
  // Cells are shared, never copied: a copy of a tree cell would alias its children.
  MetaballCell(const MetaballCell&) = delete;
  MetaballCell& operator=(const MetaballCell&) = delete;

  Vector3 baseColor{0.0f, 0.0f, 0.0f};               ///< red, green, blue; feeds the vertex colours
  std::string tag;                                   ///< optional label, empty for none; names the bone
  float radius = 0.0f;                               ///< radius of influence, model units
  float density = 1.0f;                              ///< weight of the contribution; negative carves
  Vector3 modelPosition{0.0f, 0.0f, 0.0f};           ///< centre, model space
  Quaternion modelRotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< orientation of the cell's own frame
};

}  // namespace sg
