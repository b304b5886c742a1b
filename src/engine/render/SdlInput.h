#pragma once
// Translates SDL events into the engine's input state: the mouse as the primary pointer,
// fingers as touches (the state makes the first one the pointer and, with multi-touch off,
// tracks exactly one), the keys the game reads and the wheel. Window coordinates (points,
// y down) become pixels from the bottom-left corner here, once.
#include "engine/math/Vector.h"

union SDL_Event;

namespace sg {

class InputState;

/// How window points map to drawable pixels.
struct PointerMetrics {
  int windowWidth = 1;  ///< points
  int windowHeight = 1;
  int pixelWidth = 1;  ///< drawable pixels
  int pixelHeight = 1;
  /// The platform holds the pointer for mouse look: motion moves the pointer position by
  /// the mouse's relative motion (unbounded) and buttons do not move it.
  bool captured = false;
  /// Window point (y down) to pixels (y up).
  Vector2 ToPixels(float x, float y) const;
  /// A motion in window points (y down) to one in pixels (y up).
  Vector2 DeltaToPixels(float dx, float dy) const;
};

namespace SdlInput {

/// Applies one event of this frame to the state.
void Handle(const SDL_Event& event, const PointerMetrics& metrics, InputState& state);

}  // namespace SdlInput
}  // namespace sg
