#include "blobs/ScreenHint.h"

#include "engine/core/Fields.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Screen.h"

#include <algorithm>

namespace sg {

void ScreenHint::OnGui() {
  if (text.empty()) return;
  // One centred row near the top; the text is a share of the shorter side, so that it reads
  // the same on a phone and on a desktop window.
  constexpr float kTop = 0.04f, kSize = 0.042f, kRowHeight = 1.4f;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const float size = kSize * std::min(w, h);
  DebugOverlay::Label(Rect(0.0f, kTop * h, w, size * kRowHeight), text, {size, Color::white(), true, true});
}

void ScreenHint::VisitFields(FieldVisitor& v) { v.Field("text", text); }

}  // namespace sg
