#pragma once
// Debug overlay text: labels at screen rectangles, or stacked in the overlay's automatic
// layout. Components call these from OnGui; the calls land in the label list made current
// in the engine context by the renderer for that frame (outside one they are dropped). Rectangles here are GUI
// rectangles: pixels from the top-left corner, y down, as text layout goes.
//
// A label made by a graphic below a canvas belongs to that canvas: it is drawn over the
// canvas's quads and under every canvas with a higher sorting order (a fade covers a HUD's
// text). Labels of other components are debug text, drawn over the whole overlay.
#include "engine/core/ContextBinding.h"
#include "engine/graphics/Rect.h"
#include "engine/math/Geometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

class World;

/// How a label at a rectangle is drawn: game text (a HUD) sets a size, a colour and
/// centring; debug text keeps the defaults.
struct LabelStyle {
  float height = 0.0f;  ///< text height in pixels; 0: the overlay's small debug font
  Color color = Color::white();
  bool centered = false;  ///< centred in the rectangle, else from its top-left corner
  bool shadow = false;    ///< a dark copy one step below-right, for text over a bright scene
  bool outline = false;   ///< a dark rim around the glyphs, so that pale text reads on a pale sky
};

struct DebugLabelList {
  struct Label {
    std::string text;
    bool automatic = true;  ///< in the automatic layout; else at rect
    Rect rect;
    LabelStyle style;
    std::optional<int> sortingOrder;  ///< of the canvas the label belongs to; none: debug text
  };
  std::vector<Label> labels;
  /// The canvas order given to the labels made now (set while one component's OnGui runs).
  std::optional<int> currentSortingOrder;
  void Clear() {
    labels.clear();
    currentSortingOrder.reset();
  }
};

class DebugOverlay {
 public:
  /// A label in the automatic layout (one below the other, from the top-left corner).
  static void Label(std::string_view text);
  /// A label at a GUI rectangle.
  static void Label(const Rect& position, std::string_view text);
  /// A label at a GUI rectangle, drawn in that style.
  static void Label(const Rect& position, std::string_view text, const LabelStyle& style);

  /// Makes a list current for its lifetime.
  using Scope = ContextBinding<&EngineContext::debugLabels>;
};

/// Calls OnGui of the world's active components, collecting their labels into list.
void CollectDebugLabels(World& world, DebugLabelList& list);

}  // namespace sg
