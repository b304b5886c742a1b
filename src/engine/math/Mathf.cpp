/*
 * Stateless scalar and vector arithmetic; what carries over between calls is the velocity that
 * SmoothDamp takes by reference. The vector functions borrow clamping, unit conversion and damping
 * from the scalar ones. Where a zero-length vector would lead to a division by zero, a fixed
 * result is returned first.
 */
#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>

namespace sg::Mathf {

float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }
float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
float Lerp(float a, float b, float s) { return a + (b - a) * Clamp01(s); }
float LerpUnclamped(float a, float b, float s) { return a + (b - a) * s; }

bool Approximately(float a, float b) {
  // The floor of 8 * Epsilon lets two zeros match, since the test is strict and the relative term
  // is then 0. Near 1000000 the tolerance is about 1, so 1000000.5 still matches.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float WrapAngle360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;  // fmod of a tiny negative can round up to 360
  return r;
}

float DeltaAngle(float current, float target) {
  // From 350 to 10, -340 wraps to 20; from 10 to 350, 340 becomes -20 below.
  float d = WrapAngle360(target - current);
  return d > 180.0f ? d - 360.0f : d;
}

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  // Critically damped spring, approximated as in game-programming practice.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates e^-x: omega 4 and deltaTime 0.1 give x = 0.4 and about 0.670.
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  // Limits speed by pulling the goal closer: with maxSpeed 10 and smoothTime 0.5, a target 20 away
  // is treated as 5 away.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Compares with the unclamped target to stop overshoot: from 0 towards 10, an output of 10.2
  // becomes 10.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    currentVelocity = (output - originalTo) / deltaTime;
  }
  return output;
}

}  // namespace sg::Mathf

namespace sg::Vec {

Vector3 Lerp(const Vector3& a, const Vector3& b, float s) { return a + (b - a) * Mathf::Clamp01(s); }
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float s) { return a + (b - a) * s; }
float Magnitude(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float SqrMagnitude(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float Distance(const Vector3& a, const Vector3& b) { return Magnitude(a - b); }
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 Scale(const Vector3& a, const Vector3& b) { return a * b; }

Vector3 Normalized(const Vector3& v) {
  const float m = Magnitude(v);
  return m > 1e-5f ? v / m : Vector3(0.0f);
}

float Angle(const Vector3& from, const Vector3& to) {
  const float denominator = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can push the cosine just past 1, where acos gives NaN.
  const float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(dot) * Mathf::Rad2Deg;
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
  const Vector3 d = target - current;
  const float dist = Magnitude(d);
  // A negative step moves away from target, so zero distance needs its own test to avoid 0 / 0
  // below.
  if (dist == 0.0f || (maxDistanceDelta >= 0.0f && dist <= maxDistanceDelta)) return target;
  return current + d / dist * maxDistanceDelta;
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  const float sqr = SqrMagnitude(planeNormal);
  if (sqr < Mathf::Epsilon) return v;
  // Dividing by the squared length means planeNormal need not be unit length: (1, 2, 3) with
  // normal (0, 2, 0) gives (1, 0, 3).
  return v - planeNormal * (Dot(v, planeNormal) / sqr);
}

Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                   float maxSpeed, float deltaTime) {
  Vector3 out;
  // maxSpeed limits each axis separately, so a diagonal move can be faster overall.
  for (int i = 0; i < 3; ++i)
    out[i] = Mathf::SmoothDamp(current[i], target[i], currentVelocity[i], smoothTime, maxSpeed, deltaTime);
  return out;
}

}  // namespace sg::Vec
