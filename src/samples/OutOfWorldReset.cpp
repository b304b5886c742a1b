/*
 * Records the world position once in Start; LateUpdate restores it when y is under floorY, so
 * exactly -20 stays.
 */
#include "samples/OutOfWorldReset.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"

namespace sg {

void OutOfWorldReset::Start() { _start = transform().position(); }

void OutOfWorldReset::LateUpdate() {
  if (transform().position().y < floorY) transform().position(_start);
}

void OutOfWorldReset::VisitFields(FieldVisitor& v) { v.Field("floorY", floorY); }

}  // namespace sg
