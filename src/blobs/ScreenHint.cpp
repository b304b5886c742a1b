#include "blobs/ScreenHint.h"

#include "engine/core/Fields.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Screen.h"

namespace sg {

void ScreenHint::OnGui() {
  if (text.empty()) return;
  // The overlay's font is about 7 pixels per character; centre on that estimate.
  constexpr float kCharWidth = 7.0f, kLineHeight = 18.0f, kTop = 24.0f;
  const float width = kCharWidth * static_cast<float>(text.size());
  DebugOverlay::Label(Rect(0.5f * (static_cast<float>(Screen::width()) - width), kTop, width + 16.0f, kLineHeight),
                      text);
}

void ScreenHint::VisitFields(FieldVisitor& v) { v.Field("text", text); }

}  // namespace sg
