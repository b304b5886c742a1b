#pragma once
// The root of a screen overlay: the graphics below it are drawn over the 3D view in screen
// space, canvases with a higher sorting order on top.
#include "engine/core/Fields.h"
#include "engine/core/Component.h"

namespace sg {

enum class RenderMode { ScreenSpaceOverlay };

template <>
struct EnumNames<RenderMode> {
  static constexpr std::string_view typeName = "sg::RenderMode";
  static constexpr EnumMember<RenderMode> members[] = {{RenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"}};
};

class Canvas final : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "Canvas"; }
  const std::type_info* listedAs() const override { return &typeid(Canvas); }
};

/// Lets the graphics of the canvas on the same object receive pointer presses.
class PointerRaycaster final : public Component {
 public:
  std::string TypeName() const override { return "PointerRaycaster"; }
};

}  // namespace sg
