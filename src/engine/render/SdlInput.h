#pragma once
// Translates SDL events into the engine's input: the mouse as the primary pointer, the
// first finger as the pointer on touch screens (with multi-touch off exactly one finger is
// tracked), the keys the game reads, and the named axes. Window coordinates (points, y
// down) become pixels from the bottom-left corner here, once.
#include "engine/math/Vector.h"

#include <string_view>

union SDL_Event;

namespace sg {

/// How window points map to drawable pixels.
struct PointerMetrics {
  int windowWidth = 1;  ///< points
  int windowHeight = 1;
  int pixelWidth = 1;  ///< drawable pixels
  int pixelHeight = 1;
  /// Window point (y down) to pixels (y up).
  Vector2 ToPixels(float x, float y) const;
};

class SdlInput {
 public:
  /// With multi-touch off (the game's setting) one finger is tracked until it lifts.
  bool multiTouchEnabled = false;

  /// Starts a frame: the went-down and went-up flags of the last frame clear.
  void BeginFrame();
  /// Applies one event of this frame.
  void Handle(const SDL_Event& event, const PointerMetrics& metrics);
  /// Publishes this frame's state to the engine (after the frame's events).
  void EndFrame();
  /// Releases every key and the pointer (the window lost focus).
  void ReleaseAll();

  /// Key state of this frame, by the engine's key names ("space", "left shift", "w", ...).
  bool GetKey(std::string_view name) const;
  bool GetKeyDown(std::string_view name) const;
  /// "Horizontal" or "Vertical" from the arrows and WASD, in [-1, 1].
  float GetAxisRaw(std::string_view name) const;
};

}  // namespace sg
