#include "game/GateShape.h"

#include "engine/core/Fields.h"
#include "engine/math/Mathf.h"
#include "game/SlimeFigure.h"

#include <algorithm>
#include <cmath>

namespace sg {

GateShape::Opening GateShape::opening() const {
  const SlimeFigure::Shape shape = SlimeFigure::ShapeAt(deformation, angle);
  Opening o;
  o.rotationZ = shape.rotationZ;
  // The body's centre, kBodyCenterY up the turned tall axis from the pivot.
  o.center = SlimeFigure::Turn(Vector2(0.0f, SlimeFigure::kBodyCenterY * shape.scale.y), shape.rotationZ);
  // The body is as wide as the side sensors reach at rest and wider when squeezed (the
  // sensors move in faster than the scale narrows), so the body bounds both.
  float across = SlimeFigure::kBodyHalfWidth * shape.scale.x + margin;
  if (deformation >= kTellApart) {
    // Narrow enough that the side sensors of a deflection kTellApart smaller reach into the
    // frame; the target's own body still fits (its sensors have room to spare).
    const float smaller = deformation - kTellApart;
    const float reach = (SlimeFigure::SideSensorX(smaller) + 0.5f * SlimeFigure::kSideSensorSize.x) *
                        SlimeFigure::ShapeAt(smaller, angle).scale.x;
    across = std::min(across, reach - kRefuseBy);
  }
  o.halfSize = Vector2(across, SlimeFigure::kBodyHalfHeight * shape.scale.y + margin);
  return o;
}

std::array<GateShape::FrameBox, 4> GateShape::frame() const {
  const Opening o = opening();
  const float pivotY = -SlimeFigure::kBodyCenterY * SlimeFigure::ShapeAt(deformation, angle).scale.y;
  // In the turned frame the pivot lies straight below the opening's centre; cover the square
  // of the figure's reach around it.
  const float r = SlimeFigure::kReach;
  const float hx = o.halfSize.x, hy = o.halfSize.y;
  const float bottom = pivotY - r;
  const float top = std::max(pivotY + r, hy + kMinFrameBox);
  const float side = std::max(r, hx + kMinFrameBox);
  auto box = [](float x0, float x1, float y0, float y1) {
    return FrameBox{{0.5f * (x0 + x1), 0.5f * (y0 + y1)}, {x1 - x0, y1 - y0}};
  };
  return {box(-side, -hx, bottom, top), box(hx, side, bottom, top), box(-hx, hx, bottom, -hy),
          box(-hx, hx, hy, top)};
}

Vector2 GateShape::deflection() const {
  const float r = angle * Mathf::Deg2Rad;
  return deformation * Vector2(std::cos(r), std::sin(r));
}

namespace {

Vector2 Axis(float degrees, int i) { return SlimeFigure::Turn(i == 0 ? Vector2(1, 0) : Vector2(0, 1), degrees); }

/// Separating-axis test of two turned rectangles; touching edges do not count.
bool Overlap(const SlimeFigure::Box2& a, const SlimeFigure::Box2& b) {
  const Vector2 d = b.center - a.center;
  for (const SlimeFigure::Box2* r : {&a, &b})
    for (int i = 0; i < 2; ++i) {
      const Vector2 n = Axis(r->rotationZ, i);
      auto reach = [&](const SlimeFigure::Box2& q) {
        return q.half.x * std::abs(glm::dot(Axis(q.rotationZ, 0), n)) +
               q.half.y * std::abs(glm::dot(Axis(q.rotationZ, 1), n));
      };
      if (std::abs(glm::dot(d, n)) >= reach(a) + reach(b) - 1e-4f) return false;
    }
  return true;
}

}  // namespace

bool GateShape::Admits(const SlimeFigure::Pose& pose) const {
  const Opening o = opening();
  const auto sensors = SlimeFigure::Sensors(pose);
  for (const FrameBox& b : frame()) {
    const SlimeFigure::Box2 box{o.center + SlimeFigure::Turn(b.center, o.rotationZ), 0.5f * b.size, o.rotationZ};
    for (const SlimeFigure::Box2& s : sensors)
      if (Overlap(s, box)) return false;
  }
  return true;
}

void GateShape::VisitFields(FieldVisitor& v) {
  v.Field("deformation", deformation);
  v.Field("angle", angle);
  v.Field("margin", margin);
}

}  // namespace sg
