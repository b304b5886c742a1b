#pragma once
// Scalar and vector helpers with the engine's conventions, written once.
#include "engine/math/Vector.h"

#include <limits>

namespace sg::Mathf {

inline constexpr float PI = 3.14159274f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
/// The smallest positive (denormal) float.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

/// Clamps value into [min, max].
float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
/// Clamps value into [0, 1].
float Clamp01(float value);
/// a + (b - a) * s with s first clamped to [0, 1].
float Lerp(float a, float b, float s);
/// Like Lerp but s is not clamped.
float LerpUnclamped(float a, float b, float s);
/// |b - a| < max(1e-6 * max(|a|, |b|), 8 * Epsilon).
bool Approximately(float a, float b);
/// Sign of f: 1 for f >= 0, else -1.
float Sign(float f);
/// Moves current towards target by at most maxDelta.
float MoveTowards(float current, float target, float maxDelta);
/// Wraps an angle in degrees into [0, 360).
float WrapAngle360(float degrees);
/// Shortest signed difference target - current in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
/// Damped spring towards target; velocity is carried between calls.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime);

}  // namespace sg::Mathf

namespace sg::Vec {

Vector3 Lerp(const Vector3& a, const Vector3& b, float s);
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float s);
/// Normalised vector, or zero for a vector of length 1e-5 or less.
Vector3 Normalized(const Vector3& v);
float Magnitude(const Vector3& v);
float SqrMagnitude(const Vector3& v);
float Distance(const Vector3& a, const Vector3& b);
float Dot(const Vector3& a, const Vector3& b);
Vector3 Cross(const Vector3& a, const Vector3& b);
/// Component-wise product.
Vector3 Scale(const Vector3& a, const Vector3& b);
/// Unsigned angle between two vectors in degrees.
float Angle(const Vector3& from, const Vector3& to);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                   float maxSpeed, float deltaTime);

}  // namespace sg::Vec
