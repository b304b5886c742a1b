/*
 * Keeps a camera on a sphere around a target point. Each LateUpdate folds drag and wheel input
 * into yaw, pitch and distance, then Place rebuilds the transform from those values alone,
 * overwriting whatever else moved the object.
 */
#include "engine/graphics/OrbitCamera.h"

#include "engine/core/Fields.h"

#include "engine/core/Transform.h"
#include "engine/graphics/OverlayPointer.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"

#include <algorithm>
#include <cmath>

namespace sg {

void OrbitCamera::Start() { Place(); }

void OrbitCamera::LateUpdate() {
  const PointerSample p = OverlayPointer::Current();
  if (p.held) {
    // The first held frame only records the position; otherwise the view would jump by the gap
    // between two separate presses.
    if (_dragging) {
      const Vector2 d = p.position - _last;
      // Dragging right turns the view to the left around the target, dragging up tilts it.
      yaw += d.x * degreesPerPixel;
      pitch = Mathf::Clamp(pitch - d.y * degreesPerPixel, -85.0f, 85.0f);
    }
    _last = p.position;
  }
  _dragging = p.held;
  // Each wheel step scales the distance by 0.9: one step forward takes 6 to 5.4, one back to about
  // 6.67.
  if (p.scroll != 0.0f) distance = Mathf::Clamp(distance * std::pow(0.9f, p.scroll), 0.5f, 200.0f);
  Place();
}

void OrbitCamera::Place() {
  const Quaternion q = Rot::Euler(pitch, yaw, 0.0f);
  transform().rotation(q);
  transform().position(target - Rot::Rotate(q, Vec3::forward) * distance);
}

void OrbitCamera::VisitFields(FieldVisitor& v) {
  v.Field("target", target);
  v.Field("distance", distance);
  v.Field("yaw", yaw);
  v.Field("pitch", pitch);
  v.Field("degreesPerPixel", degreesPerPixel);
}

}  // namespace sg
