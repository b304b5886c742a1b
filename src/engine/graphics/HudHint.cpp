#include "engine/graphics/HudHint.h"

#include "engine/core/Fields.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Screen.h"

#include <algorithm>
#include <cstdlib>

namespace sg {
namespace {

constexpr float kShare = 0.042f;          ///< text height as a share of the shorter side
constexpr float kCharacterWidth = 0.62f;  ///< a bold face's average character width, in heights
constexpr float kUse = 0.94f;             ///< of the screen width a line may take

}  // namespace

float HudHint::TextHeight(std::size_t characters, float width, float height) {
  const float fit = kUse * width / (kCharacterWidth * static_cast<float>(std::max<std::size_t>(characters, 1)));
  return std::min(kShare * std::min(width, height), fit);
}

std::vector<std::string> HudHint::Lines(const std::string& text, float width, float height) {
  const float full = kShare * std::min(width, height);
  if (TextHeight(text.size(), width, height) >= 0.8f * full) return {text};
  // Too long for one line at a readable size: break at the space nearest the middle.
  std::size_t best = std::string::npos;
  for (std::size_t i = text.find(' '); i != std::string::npos; i = text.find(' ', i + 1))
    if (best == std::string::npos || std::abs(static_cast<long>(2 * i) - static_cast<long>(text.size())) <
                                         std::abs(static_cast<long>(2 * best) - static_cast<long>(text.size())))
      best = i;
  if (best == std::string::npos) return {text};
  return {text.substr(0, best), text.substr(best + 1)};
}

void HudHint::OnGui() {
  if (text.empty()) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const std::vector<std::string> lines = Lines(text, w, h);
  std::size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  const float size = TextHeight(longest, w, h);
  LabelStyle style{size, Color::white(), true, false};
  style.outline = true;
  const float row = 1.3f * size;
  float top = h - 0.9f * size - row * static_cast<float>(lines.size());
  for (const std::string& l : lines) {
    DebugOverlay::Label(Rect(0.0f, top, w, row), l, style);
    top += row;
  }
}

void HudHint::VisitFields(FieldVisitor& v) { v.Field("text", text); }

}  // namespace sg
