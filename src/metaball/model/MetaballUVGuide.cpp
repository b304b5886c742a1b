/*
 * Draws the guide's selection box and lists its two scales for field visitors.
 */
#include "metaball/model/MetaballUVGuide.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Gizmos.h"

namespace sg {

void MetaballUVGuide::OnDrawGizmosSelected() {
  const Color color = Gizmos::color();
  const Matrix4x4 matrix = Gizmos::matrix();
  Gizmos::matrix(transform().localToWorldMatrix());
  Gizmos::color(Color::white());
  // Centred at half its size, the box starts at the guide's origin: uScale 2 spans x from 0 to 2.
  Gizmos::DrawWireCube(Vector3(uScale * 0.5f, vScale * 0.5f, 0.0f), Vector3(uScale, vScale, 15.0f));
  Gizmos::color(color);
  Gizmos::matrix(matrix);
}

void MetaballUVGuide::VisitFields(FieldVisitor& v) {
  v.Field("uScale", uScale);
  v.Field("vScale", vScale);
}

}  // namespace sg
