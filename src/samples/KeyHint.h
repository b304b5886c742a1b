#pragma once
// The scene's keys at the top of the screen in the HUD's text face: the items of text (set
// apart by runs of two or more spaces) go left to right, and one that would run past the
// screen's edge starts a new row, so that a portrait screen shows them all.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <string>
#include <string_view>
#include <vector>

namespace sg {

class Image;

class KeyHint final : public Component {
 public:
  std::string text;    ///< the items, e.g. "Mouse look   WASD walk"
  Ref<Image> backing;  ///< a strip behind the rows, grown to hold them when set

  void OnGui() override;
  /// The rows the items make on a screen width at a text height (pixels).
  static std::vector<std::string> Rows(std::string_view text, float width, float textHeight);
  /// The text height on a screen: a share of its shorter side.
  static float TextHeight(float width, float height);
  std::string TypeName() const override { return "KeyHint"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
