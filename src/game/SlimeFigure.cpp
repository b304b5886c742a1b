/*
 * Computes the slime's figure as plain numbers: deformation and angle give a shape, the shape and
 * side sensor offset a pose, and the pose four turned rectangles about the pivot.
 */
#include "game/SlimeFigure.h"

#include "engine/math/Mathf.h"

#include <cmath>

namespace sg {

SlimeFigure::Shape SlimeFigure::ShapeAt(float v, float angleDegrees) {
  Shape s;
  s.scale = Vector3(Mathf::Lerp(1.0f, 0.5f, v), Mathf::Lerp(1.0f, 2.0f, v), 1.0f);
  // The tall axis follows the stick, so 90 gives 0 and 180 gives 90; an angle near 0 stays upright
  // instead of giving -90.
  s.rotationZ = Mathf::Approximately(angleDegrees, 0.0f) ? 0.0f : angleDegrees - 90.0f;
  return s;
}

SlimeFigure::Pose SlimeFigure::PoseAt(float v, float angleDegrees) {
  const Shape shape = ShapeAt(v, angleDegrees);
  return {shape.scale, shape.rotationZ, SideSensorX(v)};
}

std::array<SlimeFigure::Box2, 4> SlimeFigure::Sensors(const Pose& pose) {
  const Vector3 places[4] = {TopSensorPosition(), BottomSensorPosition(),
                             Vector3(-pose.sideSensorX, kBodyCenterY, 0.0f),
                             Vector3(pose.sideSensorX, kBodyCenterY, 0.0f)};
  const Vector3 sizes[4] = {kEndSensorSize, kEndSensorSize, kSideSensorSize, kSideSensorSize};
  std::array<Box2, 4> out;
  for (int i = 0; i < 4; ++i) {
    // Scaled before turning, so that the offset shrinks or grows along the slime's own axes.
    const Vector2 scaled(places[i].x * pose.scale.x, places[i].y * pose.scale.y);
    out[static_cast<std::size_t>(i)] = {Turn(scaled, pose.rotationZ),
                                        Vector2(0.5f * sizes[i].x * pose.scale.x, 0.5f * sizes[i].y * pose.scale.y),
                                        pose.rotationZ};
  }
  return out;
}

float SlimeFigure::SideSensorX(float v) { return Mathf::Lerp(kSideSensorRestX, kSideSensorSqueezedX, v); }

Vector3 SlimeFigure::SideSensorPosition(float v, float side) { return {side * SideSensorX(v), kBodyCenterY, 0.0f}; }

// Matches ShapeAt in x and y for v from 0 to 1 (0.5 gives 0.75 and 1.5), with the caller's z.
Vector3 SlimeFigure::RevertScale(float v, float z) { return {1.0f - 0.5f * v, 1.0f + v, z}; }

// Counter-clockwise: (0, 1) turned by 90 becomes (-1, 0).
Vector2 SlimeFigure::Turn(const Vector2& p, float degrees) {
  const float r = degrees * Mathf::Deg2Rad;
  const float c = std::cos(r), s = std::sin(r);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

}  // namespace sg
