#pragma once
// Bounds, colours, rays and planes.
#include "engine/math/Vector.h"

#include <optional>

namespace sg {

/// Axis-aligned box stored as centre and half extents.
struct Bounds {
  Vector3 center{0.0f};
  Vector3 extents{0.0f};  ///< half the size on each axis

  Bounds() = default;
  /// A box of the given centre and full size.
  Bounds(const Vector3& center_, const Vector3& size) : center(center_), extents(size * 0.5f) {}
  static Bounds FromMinMax(const Vector3& min, const Vector3& max);

  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(const Vector3& min, const Vector3& max);
  /// Grows the box to hold point.
  void Encapsulate(const Vector3& point);
  void Encapsulate(const Bounds& other);
  /// Whether point lies inside or on the box.
  bool Contains(const Vector3& point) const;
  /// The closest point of the box to point: point itself when inside.
  Vector3 ClosestPoint(const Vector3& point) const;
  bool Intersects(const Bounds& other) const;
  bool operator==(const Bounds&) const = default;
};

/// RGBA colour with float channels in [0, 1].
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  Vector4 ToVector4() const { return {r, g, b, a}; }
  bool operator==(const Color&) const = default;
};

/// A half-line; direction is normalised on construction.
struct Ray {
  Vector3 origin{0.0f};
  Vector3 direction{0.0f, 0.0f, 1.0f};

  Ray() = default;
  Ray(const Vector3& origin_, const Vector3& direction_);
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// The plane of points p with dot(normal, p) + distance = 0.
struct Plane {
  Vector3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;

  Plane() = default;
  Plane(const Vector3& inNormal, const Vector3& inPoint);
  /// Distance along the ray to the plane when the hit lies in front of the origin, else none.
  std::optional<float> Raycast(const Ray& ray) const;
  float GetDistanceToPoint(const Vector3& point) const;
};

}  // namespace sg
