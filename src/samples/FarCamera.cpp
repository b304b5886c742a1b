/*
 * Start stores the offset from target and FixedUpdate adds it back to the target's position; with
 * no target at Start the offset stays zero.
 */
#include "samples/FarCamera.h"

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"

namespace sg {

void FarCamera::Start() {
  if (const SceneObject* t = target.get()) _relativePosition = transform().position() - t->transform().position();
}

void FarCamera::FixedUpdate() {
  if (const SceneObject* t = target.get()) transform().position(t->transform().position() + _relativePosition);
}

void FarCamera::VisitFields(FieldVisitor& v) { v.Field("target", target); }

}  // namespace sg
