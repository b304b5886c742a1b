/*
 * Turns key presses into Undo and Redo calls and refreshes the collider only when one of them
 * returns true.
 */
#include "samples/SculptHistoryKeys.h"

#include "engine/core/Fields.h"
#include "engine/input/Input.h"
#include "metaball/model/IncrementalModeling.h"
#include "samples/SurfaceCollider.h"

namespace sg {

void SculptHistoryKeys::Update() {
  IncrementalModeling* s = surface.get();
  if (s == nullptr) return;
  // Short-circuiting means that a successful undo skips the redo test for that frame.
  const bool changed = (Input::GetKeyDown(KeyCode::Z) && s->Undo()) || (Input::GetKeyDown(KeyCode::Y) && s->Redo());
  if (changed) GiveMeshToCollider(*s);
}

void SculptHistoryKeys::VisitFields(FieldVisitor& v) { v.Field("surface", surface); }

}  // namespace sg
