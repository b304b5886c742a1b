/*
 * Adds speed times the frame time to the local z Euler angle, so the turn rate doesn't depend on
 * the frame rate.
 */
#include "samples/Rotate.h"

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace sg {

void Rotate::Update() {
  Vector3 euler = transform().localEulerAngles();
  euler.z += Time::deltaTime() * speed;
  transform().localEulerAngles(euler);
}

void Rotate::VisitFields(FieldVisitor& v) { v.Field("speed", speed); }

}  // namespace sg
