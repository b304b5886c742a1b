#pragma once
// The slime's figure as the level files build it: the visible body and the four contact
// sensors in the slime's own (unscaled) units, and the shape the gate run gives it for a
// deformation v and a joystick angle a. Gates, ghosts, the autopilot and the tests read these
// numbers, so what a player sees, what the openings are cut for and what counts as a hit agree.
//
// The slime's origin is its pivot: the body's centre sits kBodyCenterY above it, and the
// rotation about z turns the body around the pivot.
#include "engine/math/Vector.h"

#include <array>

namespace sg {

struct SlimeFigure {
  static constexpr float kBodyCenterY = 1.0f;     ///< the side sensors' height
  static constexpr float kBodyHalfWidth = 0.85f;  ///< reach of a side sensor at rest
  static constexpr float kBodyHalfHeight = 0.9f;  ///< reach of the top and bottom sensors
  static constexpr float kBodyHalfDepth = 0.5f;
  /// Top and bottom sensors sit this far above and below the body's centre.
  static constexpr float kEndSensorOffset = 0.8f;
  static constexpr Vector3 kEndSensorSize{0.3f, 0.2f, 0.6f};
  static constexpr Vector3 kSideSensorSize{0.2f, 0.3f, 0.6f};
  /// Rest and fully squeezed local x of the right sensor (the left one mirrors it).
  static constexpr float kSideSensorRestX = 0.75f;
  static constexpr float kSideSensorSqueezedX = 0.5f;
  /// Farthest any point of the figure gets from the pivot, whatever the shape (the top
  /// sensor at full stretch reaches 3.8).
  static constexpr float kReach = 4.0f;

  /// The slime's local scale and rotation about z for deformation v and joystick angle a.
  struct Shape {
    Vector3 scale{1.0f};
    float rotationZ = 0.0f;  ///< degrees, a - 90, or 0 for an angle of exactly zero
  };
  /// The shape the gate run sets while steering: x 1 -> 0.5, y 1 -> 2, turned by a - 90.
  static Shape ShapeAt(float v, float angleDegrees);

  /// Everything that decides where the sensors are: the slime's local scale, its turn about z
  /// and the right side sensor's local x (the left one mirrors it).
  struct Pose {
    Vector3 scale{1.0f};
    float rotationZ = 0.0f;  ///< degrees
    float sideSensorX = kSideSensorRestX;
  };
  /// The pose while steering at deformation v and joystick angle a.
  static Pose PoseAt(float v, float angleDegrees);

  /// A sensor box in the plane across the track, in the slime's pivot frame (turned).
  struct Box2 {
    Vector2 center{0.0f};
    Vector2 half{0.0f};      ///< half extents along its own axes
    float rotationZ = 0.0f;  ///< degrees
  };
  /// The four sensors of a pose (top, bottom, left, right) in the pivot frame.
  static std::array<Box2, 4> Sensors(const Pose& pose);
  /// Local x of the right side sensor at deformation v.
  static float SideSensorX(float v);
  /// Local position of a side sensor at deformation v: side -1 is the left one, +1 the right.
  static Vector3 SideSensorPosition(float v, float side);
  /// Local positions of the top and bottom sensors (they do not move).
  static Vector3 TopSensorPosition() { return {0.0f, kBodyCenterY + kEndSensorOffset, 0.0f}; }
  static Vector3 BottomSensorPosition() { return {0.0f, kBodyCenterY - kEndSensorOffset, 0.0f}; }
  /// The scale while the deformation eases back to rest: x 1 - 0.5 v, y 1 + v, unclamped, so
  /// that an overshoot below 0 makes the slime wider and shorter than at rest; z is kept.
  static Vector3 RevertScale(float v, float z);
  /// p turned by the given degrees about z (a positive turn carries +y towards -x).
  static Vector2 Turn(const Vector2& p, float degrees);
};

}  // namespace sg
