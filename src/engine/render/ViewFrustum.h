#pragma once
// The six planes of a view-projection matrix (clip depth -1..1), for dropping what a camera
// cannot see before it costs a draw.
#include "engine/math/Geometry.h"

#include <array>

namespace sg {

class ViewFrustum {
 public:
  explicit ViewFrustum(const Matrix4x4& viewProj);
  /// False only when the box lies wholly outside one plane; a box near a corner may pass.
  bool Overlaps(const Bounds& box) const;

 private:
  std::array<Vector4, 6> _planes;  ///< xyz normal pointing in, w offset (not normalised)
};

}  // namespace sg
