#pragma once
// The shape a gate's opening is cut for: the slime's figure at a deformation v and a
// joystick angle a, enlarged by a margin on every side, except that across the slime it is
// cut narrow enough to refuse a deflection kTellApart smaller in the same direction (the
// side sensors move in faster than the body narrows, so such a slime's body does not
// visibly fit either). It sits beside the gate's `Gate` marker so that the level files
// (frames, openings, ghosts), the ghost's fit tint, the autopilot and the tests read the
// same numbers.
//
// Gate space: the gate object stands on the slime's track line (its x and y are the slime
// pivot's), at the z where the gate counts as passed. The frame lies wholly before that z,
// so a slime that has passed the gate is clear of it and free to change shape.
#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "game/SlimeFigure.h"

#include <array>

namespace sg {

class GateShape final : public Component {
 public:
  float deformation = 0.0f;  ///< v the opening fits, 0 (rest) .. 1 (full deflection)
  float angle = 0.0f;        ///< joystick direction the opening fits, degrees (0 right, 90 up)
  float margin = 0.3f;       ///< free space around the slime's figure, world units (see above)

  /// The opening: a rectangle turned with the slime, in gate space.
  struct Opening {
    Vector2 center{0.0f};    ///< x, y from the gate's origin
    float rotationZ = 0.0f;  ///< degrees, the slime's rotation at the target shape
    Vector2 halfSize{0.0f};  ///< along the turned x and y axes
  };
  /// One box of the frame, in the opening's turned frame (origin at the opening's centre).
  struct FrameBox {
    Vector2 center{0.0f};
    Vector2 size{0.0f};
  };

  static constexpr float kFrameDepth = 0.4f;  ///< thickness of the frame along z
  /// Distance from the gate's z back to the frame's centre: the frame ends before the gate z by
  /// half a sensor's depth and a little more.
  static constexpr float kFrameSetback = 0.6f;
  /// Thinnest a frame box gets (the lip above an opening that nearly reaches the figure's reach).
  static constexpr float kMinFrameBox = 0.3f;
  /// An opening refuses every deflection this much smaller than its own in its direction...
  static constexpr float kTellApart = 0.35f;
  /// ...whose side sensors then reach at least this far into the frame.
  static constexpr float kRefuseBy = 0.02f;

  Opening opening() const;
  /// Left, right, bottom and top boxes around the opening, together covering every point
  /// the slime's figure can reach from its pivot, except the opening.
  std::array<FrameBox, 4> frame() const;
  /// The joystick deflection that gives the target shape: v (cos a, sin a).
  Vector2 deflection() const;
  /// Whether a slime in that pose passes the frame without a sensor touching it.
  bool Admits(const SlimeFigure::Pose& pose) const;

  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "GateShape"; }
};

}  // namespace sg
