#include "engine/math/Rotation.h"

#include "engine/math/Mathf.h"

#include <cmath>

namespace sg::Rot {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  const Vector3 n = Vec::Normalized(axis);
  const float half = degrees * Mathf::Deg2Rad * 0.5f;
  const float s = std::sin(half);
  return Quaternion(std::cos(half), n.x * s, n.y * s, n.z * s);
}

Quaternion Euler(const Vector3& d) {
  // Applied z first, then x, then y: q = qy * qx * qz.
  return AngleAxis(d.y, Vec3::up) * AngleAxis(d.x, Vec3::right) * AngleAxis(d.z, Vec3::forward);
}

Vector3 EulerAngles(const Quaternion& q) {
  // Read from the matrix R = Ry * Rx * Rz: m12 = -sin x, (m02, m22) give y, (m10, m11) give z.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };
  const float sx = Mathf::Clamp(-at(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx);
  float y;
  float z;
  if (std::fabs(sx) < 0.9999999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Gimbal lock: put the whole turn about the vertical into y.
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0.0f;
  }
  return {Mathf::WrapAngle360(x * Mathf::Rad2Deg), Mathf::WrapAngle360(y * Mathf::Rad2Deg),
          Mathf::WrapAngle360(z * Mathf::Rad2Deg)};
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 f = Vec::Normalized(from);
  const Vector3 t = Vec::Normalized(to);
  const float d = Vec::Dot(f, t);
  if (d >= 1.0f - 1e-7f) return identity;
  if (d <= -1.0f + 1e-7f) {
    // Opposite vectors: half a turn about any axis perpendicular to from.
    Vector3 axis = Vec::Cross(Vec3::right, f);
    if (Vec::SqrMagnitude(axis) < 1e-6f) axis = Vec::Cross(Vec3::up, f);
    return AngleAxis(180.0f, axis);
  }
  const Vector3 c = Vec::Cross(f, t);
  return glm::normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  const Vector3 f = Vec::Normalized(forward);
  if (Vec::SqrMagnitude(f) == 0.0f) return identity;
  Vector3 r = Vec::Cross(up, f);
  if (Vec::SqrMagnitude(r) < 1e-12f) return FromToRotation(Vec3::forward, f);  // up parallel to forward
  r = Vec::Normalized(r);
  const Vector3 u = Vec::Cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::slerp(a, b, Mathf::Clamp01(t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
  const float d = std::fabs(glm::dot(a, b));
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(std::fmin(d, 1.0f)) * 2.0f * Mathf::Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return glm::slerp(from, to, std::fmin(1.0f, maxDegreesDelta / angle));
}

Vector3 Rotate(const Quaternion& q, const Vector3& v) { return q * v; }

}  // namespace sg::Rot
