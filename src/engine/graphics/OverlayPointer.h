#pragma once
// The primary pointer (the mouse, or the first touch) as the overlay controls read it: the
// one place where they meet the input state.
#include "engine/math/Vector.h"

namespace sg {

struct PointerSample {
  bool held = false;        ///< button or finger down
  bool down = false;        ///< went down this frame
  bool up = false;          ///< went up this frame
  Vector2 position{0.0f};   ///< pixels from the bottom-left corner, y up
  float scroll = 0.0f;      ///< wheel steps this frame, positive away from the user
};

namespace OverlayPointer {

/// The primary pointer in this frame, read from the current input state.
PointerSample Current();

}  // namespace OverlayPointer
}  // namespace sg
