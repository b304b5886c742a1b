/*
 * Turns the stored mesh settings into values that mesh building can use: a spacing kept above
 * zero, and two directions with an offset that project positions to texture coordinates. The
 * settings are read at each call and nothing is cached.
 */
#include "metaball/model/ImplicitSurfaceMeshCreaterBase.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "metaball/model/MetaballUVGuide.h"

#include <algorithm>

namespace sg {

float ImplicitSurfaceMeshCreaterBase::GridSize() const {
  // Written so that NaN falls back to the floor as well.
  return gridSize > Mathf::Epsilon ? gridSize : Mathf::Epsilon;
}

void ImplicitSurfaceMeshCreaterBase::GetUVBaseVector(Vector3& uDir, Vector3& vDir, Vector3& offset) const {
  const MetaballUVGuide* guide = uvProjectNode.get();
  if (guide == nullptr) {
    uDir = Vector3(1.0f, 0.0f, 0.0f);
    vDir = Vector3(0.0f, 1.0f, 0.0f);
    offset = Vector3(0.0f);
    return;
  }
  // The floor keeps a zero or negative scale from dividing by zero or mirroring the texture. A
  // uScale of 2 makes u advance 0.5 per unit.
  const float us = std::max(guide->uScale, 0.001f);
  const float vs = std::max(guide->vScale, 0.001f);
  const Transform& t = guide->transform();
  uDir = t.right() / us;
  vDir = t.up() / vs;
  // Negated so that a vertex at the guide's local position gets u = v = 0.
  offset = -t.localPosition();
}

void ImplicitSurfaceMeshCreaterBase::VisitFields(FieldVisitor& v) {
  v.Field("gridSize", gridSize);
  v.Field("bAutoGridSize", bAutoGridSize);
  v.Field("autoGridQuarity", autoGridQuarity);
  v.Field("uvProjectNode", uvProjectNode);
  v.Field("powerThreshold", powerThreshold);
  v.Field("bReverse", bReverse);
  v.Field("fixedBounds", fixedBounds);
}

}  // namespace sg
