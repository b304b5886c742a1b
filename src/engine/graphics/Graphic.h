#pragma once
// An element of a screen overlay placed by anchors and offsets in its parent's rectangle
// (the parent graphic's, or the whole screen below a canvas): the corners are
// parent.min + parent.size * anchor + offset, in pixels from the bottom-left corner.
#include "engine/core/Component.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/Texture2D.h"
#include "engine/math/Geometry.h"

#include <vector>

namespace sg {

class Canvas;

/// One textured, tinted rectangle of the overlay, in screen pixels.
struct OverlayQuad {
  Rect rect;
  Color color = Color::white();
  Texture2DPtr texture;  ///< null: plain colour
  bool disc = false;     ///< only the inscribed ellipse is drawn, with a soft edge
  int sortingOrder = 0;  ///< of the quad's canvas (set by the overlay when it collects the quads)
};

class Graphic : public Component {
 public:
  Color color = Color::white();
  /// Receives (and so stops) the pointer presses aimed at it.
  bool raycastTarget = true;
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 offsetMin{-50.0f, -50.0f};  ///< pixels
  Vector2 offsetMax{50.0f, 50.0f};    ///< pixels

  void VisitFields(FieldVisitor& v) override;

  /// The element's rectangle on a screen of the given size.
  Rect ScreenRect(const Vector2& screenSize) const;
  /// The nearest canvas at or above this object, or null (then the element is not drawn).
  Canvas* canvas() const;
  /// Appends what the element draws inside its rectangle.
  virtual void Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const = 0;
};

}  // namespace sg
