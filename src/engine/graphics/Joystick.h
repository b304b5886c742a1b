#pragma once
// The floating on-screen joystick: a press inside its rectangle (the whole screen by
// default) places the stick's base under the pointer; dragging deflects the stick. The
// axes are the deflection divided by the base radius, at most 1 long, (0, 0) at rest.
// A press that lands on an overlay element drawn above the joystick is not taken. The stick
// can catch directions: a deflection close to one of them reads as exactly that direction.
#include "engine/graphics/Graphic.h"
#include "engine/graphics/OverlayPointer.h"

#include <vector>

namespace sg {

class Joystick final : public Graphic {
 public:
  Joystick();

  /// A direction the stick catches, degrees (0 right, 90 up).
  struct SnapDirection {
    float angle = 0.0f;
    void VisitFields(FieldVisitor& v);
  };

  /// Diameter of the stick's base as a fraction of the shorter screen side.
  float size = 0.25f;
  /// Deflections shorter than this (0..1) read as rest.
  float deadZone = 0.0f;
  /// A deflection within snapDegrees of one of these directions reads as exactly the nearest
  /// of them, its length kept; a snapDegrees of 0 catches nothing.
  std::vector<SnapDirection> snapDirections;
  float snapDegrees = 0.0f;
  Color handleColor{1.0f, 1.0f, 1.0f, 0.8f};

  /// Axis values in [-1, 1]; x to the right, y up.
  float Horizontal() const;
  float Vertical() const;
  Vector2 Direction() const;
  /// A deflection (length <= 1) as the axes report it: the dead zone first, then the catch.
  Vector2 Read(const Vector2& deflection) const;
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
