#pragma once
// One line at the foot of the screen, in the HUD's text face with a dark rim, saying what a
// scene shows and what to do in it. It sizes itself from the screen's shorter side; on a
// narrow screen a line too long to read breaks in two, and shrinks to fit if it must.
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace sg {

class HudHint final : public Component {
 public:
  std::string text;  ///< the hint, one line

  /// The text height (pixels) that fits the line on a screen of that size.
  static float TextHeight(std::size_t characters, float width, float height);
  /// The text as shown on a screen of that size: one line, or two split at a space.
  static std::vector<std::string> Lines(const std::string& text, float width, float height);

  void OnGui() override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "HudHint"; }
};

}  // namespace sg
