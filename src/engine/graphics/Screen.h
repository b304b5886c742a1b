#pragma once
// Size of the surface the game draws to, in pixels, kept in the engine context. The platform
// backend sets it when the window or the offscreen target is made or resized; without one it
// keeps the default.
#include "engine/core/EngineContext.h"

namespace sg {

class Screen {
 public:
  static int width();
  static int height();
  /// Dots per inch of the display; 0 when unknown.
  static float dpi();
  /// Called by the platform backend (and tests).
  static void SetSize(int width, int height, float dpi = 0.0f);

  static constexpr int kDefaultWidth = EngineContext::kDefaultScreenWidth;
  static constexpr int kDefaultHeight = EngineContext::kDefaultScreenHeight;
};

}  // namespace sg
