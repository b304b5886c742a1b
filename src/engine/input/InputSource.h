#pragma once
// Where a frame's input comes from: the platform backend in a window, a script in headless
// runs and tests.
#include "engine/input/InputState.h"

namespace sg {

class InputSource {
 public:
  virtual ~InputSource() = default;
  /// Feeds this frame's events into state; called by the frame loop once per frame, right
  /// after state.BeginFrame(). frame is the frame's number, time its unscaled time in
  /// seconds since start.
  virtual void Poll(InputState& state, int frame, float time) = 0;
};

}  // namespace sg
