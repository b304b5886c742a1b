#pragma once
// The engine's model space is left-handed (x right, y up, z forward) with clockwise front
// faces. The interchange formats (glTF by definition, OBJ and PLY by what the common tools
// assume) are right-handed with counter-clockwise front faces. Mirroring z maps one onto the
// other; a mirror also turns every winding around, so each triangle's last two indices swap.
#include "engine/math/Vector.h"

namespace sg::Handedness {

/// A position or direction in the right-handed convention.
inline Vector3 MirrorZ(const Vector3& v) { return {v.x, v.y, -v.z}; }
/// A rotation in the right-handed convention: the mirrored frame turns about x and y the
/// other way round.
inline Quaternion MirrorZ(const Quaternion& q) { return Quaternion(q.w, -q.x, -q.y, q.z); }
/// A transform matrix in the right-handed convention: S * m * S with S = diag(1, 1, -1, 1).
inline Matrix4x4 MirrorZ(const Matrix4x4& m) {
  Matrix4x4 r = m;
  for (int c = 0; c < 4; ++c) {
    r[c][2] = -r[c][2];  // row 2
    r[2][c] = -r[2][c];  // column 2 (its row-2 entry flips twice: unchanged)
  }
  return r;
}

}  // namespace sg::Handedness
