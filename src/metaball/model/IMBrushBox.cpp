/*
 * Supplies the box form of a brush: its half sizes go to the surface as a stroke, or to the gizmo
 * as a wire cube.
 */
#include "metaball/model/IMBrushBox.h"

#include "engine/core/Fields.h"
#include "engine/graphics/Gizmos.h"
#include "metaball/model/IncrementalModeling.h"

namespace sg {

void IMBrushBox::DoDraw() { im->AddBox(transform(), extents, PowerScale(), fadeRadius); }

void IMBrushBox::DrawShape(bool atThreshold) const {
  Vector3 e = extents;
  // Each axis shrinks by the same amount, not in proportion.
  if (atThreshold) e = Vector3(ThresholdSize(e.x), ThresholdSize(e.y), ThresholdSize(e.z));
  // The cube takes full edge lengths, hence the doubling.
  Gizmos::DrawWireCube(Vector3(0.0f), e * 2.0f);
}

void IMBrushBox::VisitFields(FieldVisitor& v) {
  IMBrush::VisitFields(v);
  v.Field("extents", extents);
}

}  // namespace sg
