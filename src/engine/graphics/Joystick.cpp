/*
 * Turns pointer samples into a stick deflection and draws the stick while it is held. Refresh
 * takes at most one sample per frame and passes it to OnPointer, which keeps the press origin and
 * the raw deflection. Axis queries refresh first, then shape the raw value through Read, so they
 * do not depend on Update having run.
 */
#include "engine/graphics/Joystick.h"

#include "engine/core/Fields.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/graphics/Overlay.h"
#include "engine/graphics/Screen.h"

#include <algorithm>
#include <cmath>

namespace sg {

Joystick::Joystick() {
  color = Color(1.0f, 1.0f, 1.0f, 0.35f);
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  offsetMin = {0.0f, 0.0f};
  offsetMax = {0.0f, 0.0f};
}

// Half of size times the shorter side: 0.25 on 1920 x 1080 gives 135 pixels. The floor of 1 keeps
// the division in OnPointer off zero.
float Joystick::RadiusPixels(const Vector2& screenSize) const {
  return std::max(1.0f, 0.5f * size * std::min(screenSize.x, screenSize.y));
}

void Joystick::OnPointer(const PointerSample& pointer, const Vector2& screenSize, bool blocked) {
  // Stamping the frame here makes a direct call count as this frame's sample, so Refresh will not
  // overwrite it.
  _frame = Time::frameCount();
  if (!pointer.held) {
    _pressed = false;
    _input = Vector2(0.0f);
    return;
  }
  if (!_pressed) {
    // Only a fresh press inside the joystick's own rectangle, not covered, starts the stick.
    if (!pointer.down || blocked || !ScreenRect(screenSize).Contains(pointer.position)) return;
    _pressed = true;
    _origin = pointer.position;
  }
  Vector2 d = (pointer.position - _origin) / RadiusPixels(screenSize);
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  // Past the rim only the direction counts: a drag of twice the radius still gives length 1.
  if (len > 1.0f) d /= len;
  _input = d;
}

void Joystick::Refresh() const {
  // Read the pointer once per frame, whether Update or an axis query comes first.
  if (_frame == Time::frameCount() || !isActiveAndEnabled()) return;
  auto* self = const_cast<Joystick*>(this);
  const PointerSample p = OverlayPointer::Current();
  const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  bool blocked = false;
  // Cover matters only on the frame a press could start; a tracked drag may pass over other
  // elements.
  if (p.held && p.down && !_pressed)
    if (World* w = World::current()) blocked = Overlay::IsCoveredAt(*w, *this, p.position, screen);
  self->OnPointer(p, screen, blocked);
}

void Joystick::Update() { Refresh(); }

void Joystick::OnDisable() {
  _pressed = false;
  _input = Vector2(0.0f);
}

Vector2 Joystick::Read(const Vector2& d) const {
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len < deadZone || len == 0.0f) return Vector2(0.0f);
  constexpr float kDegToRad = 0.017453292f;
  const float angle = std::atan2(d.y, d.x) / kDegToRad;
  const SnapDirection* nearest = nullptr;
  float nearestOff = snapDegrees;
  for (const SnapDirection& s : snapDirections) {
    // The remainder wraps the difference: 170 against -170 is 340, which becomes 20 degrees. On a
    // tie the later entry wins.
    const float off = std::abs(std::remainder(angle - s.angle, 360.0f));
    if (off <= nearestOff) {
      nearest = &s;
      nearestOff = off;
    }
  }
  if (nearest == nullptr || snapDegrees <= 0.0f) return d;
  const float a = nearest->angle * kDegToRad;
  return Vector2(std::cos(a), std::sin(a)) * len;
}

Vector2 Joystick::Direction() const {
  Refresh();
  return Read(_input);
}

float Joystick::Horizontal() const { return Direction().x; }
float Joystick::Vertical() const { return Direction().y; }

void Joystick::Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const {
  if (!_pressed) return;
  // The rectangle is the touch zone; the stick is drawn at the press, sized from the screen.
  (void)screenRect;
  const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  const float r = RadiusPixels(screen);
  out.push_back({Rect(_origin.x - r, _origin.y - r, 2.0f * r, 2.0f * r), color, nullptr, true});
  // The knob follows the raw deflection, so it moves even where the dead zone or a caught
  // direction changes what the axes report.
  const Vector2 knob = _origin + _input * r;
  const float k = r * 0.45f;
  out.push_back({Rect(knob.x - k, knob.y - k, 2.0f * k, 2.0f * k), handleColor, nullptr, true});
}

void Joystick::SnapDirection::VisitFields(FieldVisitor& v) { v.Field("angle", angle); }

void Joystick::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  v.Field("size", size);
  v.Field("deadZone", deadZone);
  v.Field("snapDirections", snapDirections);
  v.Field("snapDegrees", snapDegrees);
  v.Field("handleColor", handleColor);
}

}  // namespace sg
