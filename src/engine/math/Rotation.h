#pragma once
// Quaternion helpers with the engine's conventions: Euler angles in degrees, applied z
// first, then x, then y; read back in [0, 360).
#include "engine/math/Vector.h"

namespace sg::Rot {

inline const Quaternion identity{1.0f, 0.0f, 0.0f, 0.0f};

/// Rotation by the Euler angles (degrees): z first, then x, then y.
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }
/// Euler angles (degrees, each in [0, 360)) of a rotation, inverse of Euler.
Vector3 EulerAngles(const Quaternion& q);
/// Rotation of angle degrees about axis.
Quaternion AngleAxis(float degrees, const Vector3& axis);
/// Shortest-arc rotation carrying from onto to.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
/// Rotation whose forward (+z) is forward and whose up is as close to up as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0.0f, 1.0f, 0.0f));
/// Spherical interpolation, t clamped to [0, 1].
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
/// Rotates from towards to by at most maxDegreesDelta.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
/// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);
/// Rotates a vector.
Vector3 Rotate(const Quaternion& q, const Vector3& v);

}  // namespace sg::Rot
