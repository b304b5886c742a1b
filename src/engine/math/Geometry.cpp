/*
 * Box, ray and plane arithmetic on world-axis vectors. Boxes are stored as centre and half
 * extents, so the box tests first derive their corners, and growing a box goes back through
 * SetMinMax. Plane::Raycast relies on the unit directions its constructors produce to return a
 * true distance.
 */
#include "engine/math/Geometry.h"

#include "engine/math/Mathf.h"

#include <cmath>

namespace sg {

Bounds Bounds::FromMinMax(const Vector3& min, const Vector3& max) {
  Bounds b;
  b.SetMinMax(min, max);
  return b;
}

void Bounds::SetMinMax(const Vector3& min, const Vector3& max) {
  extents = (max - min) * 0.5f;
  center = min + extents;
}

// A default box already holds the origin: adding (4, 0, 0) gives centre x 2 and extent x 2.
void Bounds::Encapsulate(const Vector3& point) { SetMinMax(glm::min(min(), point), glm::max(max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
  Encapsulate(other.min());
  Encapsulate(other.max());
}

bool Bounds::Contains(const Vector3& p) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

Vector3 Bounds::ClosestPoint(const Vector3& point) const {
  if (Contains(point)) return point;
  return glm::clamp(point, min(), max());
}

// Touching faces count as overlap.
bool Bounds::Intersects(const Bounds& other) const {
  const Vector3 a0 = min(), a1 = max(), b0 = other.min(), b1 = other.max();
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

Ray::Ray(const Vector3& origin_, const Vector3& direction_) : origin(origin_), direction(Vec::Normalized(direction_)) {}

Plane::Plane(const Vector3& inNormal, const Vector3& inPoint)
    : normal(Vec::Normalized(inNormal)), distance(-Vec::Dot(Vec::Normalized(inNormal), inPoint)) {}

std::optional<float> Plane::Raycast(const Ray& ray) const {
  const float along = Vec::Dot(ray.direction, normal);
  // Plane y = 2 facing up has distance -2; from (0, 5, 0) straight down, along is -1 and dist -3,
  // so the hit is at 3.
  const float dist = -Vec::Dot(ray.origin, normal) - distance;
  if (Mathf::Approximately(along, 0.0f)) return std::nullopt;  // parallel
  const float enter = dist / along;
  if (enter <= 0.0f) return std::nullopt;  // behind the origin
  return enter;
}

float Plane::GetDistanceToPoint(const Vector3& point) const { return Vec::Dot(normal, point) + distance; }

}  // namespace sg
