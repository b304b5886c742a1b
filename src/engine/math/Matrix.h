#pragma once
// 4x4 matrix helpers (column vectors: p' = M * p).
#include "engine/math/Vector.h"

namespace sg::Mat {

inline const Matrix4x4 identity{1.0f};

/// Translation * rotation * scale.
Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
Vector3 MultiplyPoint(const Matrix4x4& m, const Vector3& p);        ///< with the projective divide
Vector3 MultiplyPoint3x4(const Matrix4x4& m, const Vector3& p);     ///< affine: ignores the last row
Vector3 MultiplyVector(const Matrix4x4& m, const Vector3& v);       ///< direction: ignores translation
Matrix4x4 Inverse(const Matrix4x4& m);
/// Row-major element (row, column).
inline float At(const Matrix4x4& m, int row, int column) { return m[column][row]; }

}  // namespace sg::Mat
