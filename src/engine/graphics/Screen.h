#pragma once
// Size of the surface the game draws to, in pixels. The platform backend sets it when the
// window or the offscreen target is made or resized; without one it keeps the default.
namespace sg {

class Screen {
 public:
  static int width();
  static int height();
  /// Dots per inch of the display; 0 when unknown.
  static float dpi();
  /// Called by the platform backend (and tests).
  static void SetSize(int width, int height, float dpi = 0.0f);

  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;
};

}  // namespace sg
