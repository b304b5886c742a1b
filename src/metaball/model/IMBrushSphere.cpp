/*
 * Supplies the sphere form of a brush, with one radius used for both the stroke and the wire
 * gizmo.
 */
#include "metaball/model/IMBrushSphere.h"

#include "engine/core/Fields.h"
#include "engine/graphics/Gizmos.h"
#include "metaball/model/IncrementalModeling.h"

namespace sg {

void IMBrushSphere::DoDraw() { im->AddSphere(transform(), radius, PowerScale(), fadeRadius); }

void IMBrushSphere::DrawShape(bool atThreshold) const {
  Gizmos::DrawWireSphere(Vector3(0.0f), atThreshold ? ThresholdSize(radius) : radius);
}

void IMBrushSphere::VisitFields(FieldVisitor& v) {
  // The base fields are visited first, then the radius is added after them.
  IMBrush::VisitFields(v);
  v.Field("radius", radius);
}

}  // namespace sg
