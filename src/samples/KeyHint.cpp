/*
 * Issues the label again on each OnGui call; an empty text issues none.
 */
#include "samples/KeyHint.h"

#include "engine/core/Fields.h"
#include "engine/graphics/DebugOverlay.h"

namespace sg {

void KeyHint::OnGui() {
  if (!text.empty()) DebugOverlay::Label(text);
}

void KeyHint::VisitFields(FieldVisitor& v) { v.Field("text", text); }

}  // namespace sg
