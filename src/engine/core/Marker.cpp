/*
 * Hands each data member of a Marker, with its name, to a visitor, so generic code can reach them.
 */
#include "engine/core/Marker.h"

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"

namespace sg {

void Marker::VisitFields(FieldVisitor& v) {
  v.Field("label", label);
  v.Field("color", color);
  v.Field("target", target);
  v.Field("next", next);
  v.Field("links", links);
  v.Field("spawn", spawn);
}

}  // namespace sg
