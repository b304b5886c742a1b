/*
 * Passes the canvas's render mode and sorting order to a visitor.
 */
#include "engine/graphics/Canvas.h"

namespace sg {

void Canvas::VisitFields(FieldVisitor& v) {
  v.Field("renderMode", renderMode);
  v.Field("sortingOrder", sortingOrder);
}

}  // namespace sg
