#pragma once
// The floating on-screen joystick: a press inside its rectangle (the whole screen by
// default) places the stick's base under the pointer; dragging deflects the stick. The
// axes are the deflection divided by the base radius, at most 1 long, (0, 0) at rest.
// A press that lands on an overlay element drawn above the joystick is not taken.
#include "engine/graphics/Graphic.h"
#include "engine/graphics/OverlayPointer.h"

namespace sg {

class Joystick final : public Graphic {
 public:
  Joystick();

  /// Diameter of the stick's base as a fraction of the shorter screen side.
  float size = 0.25f;
  /// Deflections shorter than this (0..1) read as rest.
  float deadZone = 0.0f;
  Color handleColor{1.0f, 1.0f, 1.0f, 0.8f};

  /// Axis values in [-1, 1]; x to the right, y up.
  float Horizontal() const;
  float Vertical() const;
  Vector2 Direction() const;
  /// Whether a press is being tracked (the stick is shown).
  bool pressed() const { return _pressed; }
  /// Where the press began, screen pixels.
  Vector2 origin() const { return _origin; }
  /// Base radius in pixels on a screen of that size.
  float RadiusPixels(const Vector2& screenSize) const;

  /// One frame of pointer input; blocked means the press landed on an element above.
  void OnPointer(const PointerSample& pointer, const Vector2& screenSize, bool blocked);

  void Update() override;
  void OnDisable() override;
  void Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "Joystick"; }

 private:
  void Refresh() const;
  bool _pressed = false;
  Vector2 _origin{0.0f};
  Vector2 _input{0.0f};  ///< deflection before the dead zone, length <= 1
  mutable int _frame = -1;
};

}  // namespace sg
