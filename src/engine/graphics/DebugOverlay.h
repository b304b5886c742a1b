#pragma once
// Debug overlay text: labels at screen rectangles, or stacked in the overlay's automatic
// layout. Components call these from OnGui; the calls land in the label list made current
// in the engine context by the renderer for that frame (outside one they are dropped). Rectangles here are GUI
// rectangles: pixels from the top-left corner, y down, as text layout goes.
#include "engine/graphics/Rect.h"

#include <string>
#include <string_view>
#include <vector>

namespace sg {

class World;

struct DebugLabelList {
  struct Label {
    std::string text;
    bool automatic = true;  ///< in the automatic layout; else at rect
    Rect rect;
  };
  std::vector<Label> labels;
  void Clear() { labels.clear(); }
};

class DebugOverlay {
 public:
  /// A label in the automatic layout (one below the other, from the top-left corner).
  static void Label(std::string_view text);
  /// A label at a GUI rectangle.
  static void Label(const Rect& position, std::string_view text);

  /// Makes a list current for its lifetime.
  class Scope {
   public:
    explicit Scope(DebugLabelList& list);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DebugLabelList* _previous;
  };
};

/// Calls OnGui of the world's active components, collecting their labels into list.
void CollectDebugLabels(World& world, DebugLabelList& list);

}  // namespace sg
