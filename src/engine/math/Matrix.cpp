/*
 * Builds and applies 4x4 transforms through glm, telling points from directions by a fourth
 * component of 1 or 0.
 */
#include "engine/math/Matrix.h"

namespace sg::Mat {

Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  Matrix4x4 m = glm::mat4_cast(rotation);
  // The rotation's columns are the turned local axes, so scaling them applies scale before
  // rotation.
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vector4(position, 1.0f);
  return m;
}

Vector3 MultiplyPoint(const Matrix4x4& m, const Vector3& p) {
  const Vector4 r = m * Vector4(p, 1.0f);
  return Vector3(r) / r.w;
}

Vector3 MultiplyPoint3x4(const Matrix4x4& m, const Vector3& p) { return Vector3(m * Vector4(p, 1.0f)); }

Vector3 MultiplyVector(const Matrix4x4& m, const Vector3& v) { return Vector3(m * Vector4(v, 0.0f)); }

Matrix4x4 Inverse(const Matrix4x4& m) { return glm::inverse(m); }

}  // namespace sg::Mat
