/*
 * Builds the slime's pose from its live transforms each frame, puts it to the gate's opening and
 * colours the ghost by the answer.
 */
#include "game/GhostFit.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "game/GateShape.h"
#include "game/SlimeFigure.h"

namespace sg {

bool GhostFit::fits() const {
  if (!gate || !slime || !sideSensor) return false;
  // A turn of 270 or -90 degrees gives the same answer, since Admits uses the angle only through
  // sine and cosine.
  const SlimeFigure::Pose pose{slime->localScale(), slime->eulerAngles().z, sideSensor->localPosition().x};
  return gate->Admits(pose);
}

void GhostFit::LateUpdate() {
  if (!body) return;
  const Color& c = fits() ? fitColor : missColor;
  if (body->sharedMaterial() && body->sharedMaterial()->color == c) return;
  body->material()->color = c;
}

void GhostFit::VisitFields(FieldVisitor& v) {
  v.Field("gate", gate);
  v.Field("slime", slime);
  v.Field("sideSensor", sideSensor);
  v.Field("body", body);
  v.Field("fitColor", fitColor);
  v.Field("missColor", missColor);
}

}  // namespace sg
