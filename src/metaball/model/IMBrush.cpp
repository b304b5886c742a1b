/*
 * Resolves the target surface on demand and leaves the stroke and the outline to the derived brush
 * through DoDraw and DrawShape. Draw guarantees that im is set before DoDraw runs, while the gizmo
 * code must cope without it. Derived shapes use ThresholdSize for their second outline.
 */
#include "metaball/model/IMBrush.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Gizmos.h"
#include "engine/math/Mathf.h"
#include "metaball/model/IncrementalModeling.h"
#include "metaball/model/Utils.h"

namespace sg {

void IMBrush::Draw() {
  if (!im) im = Utils::FindComponentInParents<IncrementalModeling>(transform());
  if (!im) {
    Debug::LogError("no IncrementalModeling component for this brush found in hierarchy.");
    return;
  }
  DoDraw();
}

float IMBrush::ThresholdSize(float size) const {
  const IncrementalModeling* surface = im.get();
  // A size of 1 with a fadeRadius of 0.2 and a threshold of 0.15 gives 0.97. Without a surface the
  // size comes back unchanged.
  return Mathf::Lerp(size, size - fadeRadius, surface ? surface->powerThreshold : 0.0f);
}

void IMBrush::OnDrawGizmosSelected() {
  // Gizmo colour and matrix are shared drawing state, so both are saved here and put back at the
  // end.
  const Color color = Gizmos::color();
  const Matrix4x4 matrix = Gizmos::matrix();
  Gizmos::matrix(transform().localToWorldMatrix());
  Gizmos::color(Color::green());
  DrawShape(false);
  if (im) {
    Gizmos::color(bSubtract ? Color::red() : Color::white());
    DrawShape(true);
  }
  Gizmos::color(color);
  Gizmos::matrix(matrix);
}

void IMBrush::VisitFields(FieldVisitor& v) {
  v.Field("im", im);
  v.Field("fadeRadius", fadeRadius);
  v.Field("bSubtract", bSubtract);
}

}  // namespace sg
