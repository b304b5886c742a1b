#include "samples/KeyHint.h"

#include "engine/core/Fields.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Screen.h"

#include <algorithm>

namespace sg {
namespace {

// Widths in text heights: a bold face's widest lower-case advance (so that an estimated row
// is never narrower than the drawn one), the gap between items and the margin at each side.
constexpr float kAdvance = 0.64f, kGap = 1.6f, kMargin = 0.6f;
constexpr float kSize = 0.03f;      ///< text height, of the screen's shorter side
constexpr float kRowHeight = 1.5f;  ///< in text heights

float Width(std::string_view s, float textHeight) { return static_cast<float>(s.size()) * kAdvance * textHeight; }

}  // namespace

float KeyHint::TextHeight(float width, float height) { return kSize * std::min(width, height); }

std::vector<std::string> KeyHint::Rows(std::string_view text, float width, float textHeight) {
  std::vector<std::string> rows;
  const float room = width - 2.0f * kMargin * textHeight;
  const std::string gap(static_cast<size_t>(std::max(1.0f, kGap / kAdvance + 0.5f)), ' ');
  size_t at = 0;
  while (at < text.size()) {
    // One item: up to the next run of two or more spaces.
    size_t end = text.find("  ", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(at, end - at);
    at = text.find_first_not_of(' ', end);
    if (at == std::string_view::npos) at = text.size();
    if (item.empty()) continue;
    if (!rows.empty() && Width(rows.back() + gap + std::string(item), textHeight) <= room)
      rows.back() += gap + std::string(item);
    else
      rows.emplace_back(item);
  }
  return rows;
}

void KeyHint::OnGui() {
  if (text.empty()) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const float size = TextHeight(w, h);
  const std::vector<std::string> rows = Rows(text, w, size);
  const float rowHeight = size * kRowHeight;
  for (size_t r = 0; r < rows.size(); ++r)
    DebugOverlay::Label(Rect(0.0f, rowHeight * (0.25f + static_cast<float>(r)), w, rowHeight), rows[r],
                        {size, Color::white(), true, true});
  if (Image* strip = backing.get()) strip->offsetMin.y = -rowHeight * (0.5f + static_cast<float>(rows.size()));
}

void KeyHint::VisitFields(FieldVisitor& v) {
  v.Field("text", text);
  v.Field("backing", backing);
}

}  // namespace sg
