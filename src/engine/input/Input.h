#pragma once
// Input as game code sees it: static calls on the current engine context's input state
// (Input::GetMouseButton(0), Input::GetAxis("Horizontal")). The frame loop installs its
// state with ContextBinding<&EngineContext::input>; with none installed the calls read the context's own.
#include "engine/input/InputState.h"

#include <string_view>

namespace sg {

class Input {
 public:
  /// Button held: 0 primary (a touch counts as it), 1 secondary, 2 middle.
  static bool GetMouseButton(int button);
  /// Button went down this frame.
  static bool GetMouseButtonDown(int button);
  /// Button went up this frame.
  static bool GetMouseButtonUp(int button);
  /// Pointer position in pixels (origin bottom-left, y up), z = 0.
  static Vector3 mousePosition();
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  /// "Horizontal" or "Vertical" in [-1, 1]; an unknown name reads 0 and logs one error line
  /// the first time it is asked for.
  static float GetAxis(std::string_view axisName);
  static int touchCount();
  /// The touch at index (0 .. touchCount() - 1); out of range: an error line and a default
  /// touch with fingerId -1.
  static Touch GetTouch(int index);
  static bool multiTouchEnabled();
  static void multiTouchEnabled(bool enabled);
  /// The current state (the default one when none is installed).
  static InputState& current();
};

}  // namespace sg
