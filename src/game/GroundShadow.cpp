#include "game/GroundShadow.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "game/SlimeFigure.h"

#include <cmath>

namespace sg {

void GroundShadow::LateUpdate() {
  if (!target) return;
  const Vector3 p = target->position();
  if (!_started) {
    _startY = p.y;
    _started = true;
  }
  // The footprint: the body's extent across x, turned with the slime about its pivot.
  const Vector3 s = target->localScale();
  const float turn = target->eulerAngles().z * Mathf::Deg2Rad;
  const float across = std::abs(std::cos(turn)) * SlimeFigure::kBodyHalfWidth * s.x +
                       std::abs(std::sin(turn)) * SlimeFigure::kBodyHalfHeight * s.y;
  const Vector2 center = SlimeFigure::Turn(Vector2(0.0f, SlimeFigure::kBodyCenterY * s.y), target->eulerAngles().z);
  // A slime that falls off the track leaves no shadow on it.
  const float fade = Mathf::Clamp01(1.0f - (_startY - p.y) / fadeHeight);
  transform().position(Vector3(p.x + center.x, groundY, p.z));
  const float k = across / SlimeFigure::kBodyHalfWidth;
  transform().localScale(Vector3(width * k * fade, 0.02f, length * fade));
}

void GroundShadow::VisitFields(FieldVisitor& v) {
  v.Field("target", target);
  v.Field("groundY", groundY);
  v.Field("width", width);
  v.Field("length", length);
  v.Field("fadeHeight", fadeHeight);
}

}  // namespace sg
