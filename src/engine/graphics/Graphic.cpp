/*
 * Works out an element's pixel rectangle from its parents: ScreenRect climbs the transforms,
 * recurses into the nearest graphic above and applies its own anchors and offsets to the result.
 * Nothing is cached, so a changed parent counts at the next call.
 */
#include "engine/graphics/Graphic.h"

#include "engine/core/Fields.h"

#include "engine/core/SceneObject.h"
#include "engine/graphics/Canvas.h"

namespace sg {

Rect Graphic::ScreenRect(const Vector2& screenSize) const {
  Rect parent(0.0f, 0.0f, screenSize.x, screenSize.y);
  // The parent rectangle is the nearest graphic above, up to the canvas (the screen).
  for (const Transform* t = transform().parent(); t != nullptr; t = t->parent()) {
    const SceneObject& o = t->gameObject();
    // Tested before Graphic, so an object carrying both counts as the whole screen.
    if (o.GetComponent<Canvas>() != nullptr) break;
    if (const Graphic* g = o.GetComponent<Graphic>()) {
      parent = g->ScreenRect(screenSize);
      break;
    }
  }
  // In a parent 800 pixels wide starting at 0, anchors of 0.5 with offsets -50 and 50 span x 350
  // to 450.
  const Vector2 lo = parent.min() + parent.size() * anchorMin + offsetMin;
  const Vector2 hi = parent.min() + parent.size() * anchorMax + offsetMax;
  return Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
}

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

void Graphic::VisitFields(FieldVisitor& v) {
  v.Field("color", color);
  v.Field("raycastTarget", raycastTarget);
  v.Field("anchorMin", anchorMin);
  v.Field("anchorMax", anchorMax);
  v.Field("offsetMin", offsetMin);
  v.Field("offsetMax", offsetMax);
}

}  // namespace sg
