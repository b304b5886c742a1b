#pragma once
// The primary pointer as a test sets it before each frame: held or not, and where.
#include "engine/input/InputSource.h"

namespace sg::test {

/// The primary pointer as a test sets it before each frame.
class ScriptedPointer final : public InputSource {
 public:
  bool held = false;
  Vector2 position{640.0f, 360.0f};

  void Poll(InputState& state, int /*frame*/, float /*time*/) override {
    if (held && !_wasHeld) state.PointerDown(position);
    if (held && _wasHeld) state.PointerMove(position);
    if (!held && _wasHeld) state.PointerUp();
    _wasHeld = held;
  }

 private:
  bool _wasHeld = false;
};

}  // namespace sg::test
