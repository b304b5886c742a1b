#pragma once
// The input of one frame: pointer buttons, keys, touches and the named axes. A platform
// backend or a script drives it with events; game code reads it through the Input facade.
//
// Frame rules:
// - BeginFrame() starts a frame and clears the edges (went down / went up this frame).
// - A release that arrives in the same frame as its press takes effect at the next
//   BeginFrame, so that every press is seen held for at least one frame and its down and up
//   edges fall in different frames (a quick tap between two polls is never lost).
// - Touches: a touch reports Began in its first frame and Ended in its last one (a touch
//   that ends in the frame it began reports Ended in the next frame), then leaves the list.
//   Touches drive the primary pointer (button 0): the touch that begins while no touch is
//   down presses it, moves it and releases it. A backend that also gets mouse events made
//   up from touches by the platform must drop those.
// - Multi-touch off: only one touch is tracked; touches that begin while it is down are
//   ignored for their whole life.
// Positions are pixels with the origin at the bottom-left of the screen and y up.
#include "engine/input/KeyCode.h"
#include "engine/math/Vector.h"

#include <array>
#include <bitset>
#include <optional>
#include <string_view>
#include <vector>

namespace sg {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended };

struct Touch {
  int fingerId = -1;
  TouchPhase phase = TouchPhase::Began;
  Vector2 position{0.0f, 0.0f};       ///< pixels, origin bottom-left, y up
  Vector2 deltaPosition{0.0f, 0.0f};  ///< movement since the previous frame, pixels
};

class InputState {
 public:
  /// Pointer buttons: 0 primary (left, or a touch), 1 secondary (right), 2 middle.
  static constexpr int MouseButtonCount = 3;

  /// Starts a frame: clears the edges, applies releases held back from the previous frame,
  /// drops touches that ended and marks the others Stationary.
  void BeginFrame();

  /// Presses a pointer button at a position.
  void PointerDown(Vector2 position, int button = 0);
  /// Moves the pointer (held or not).
  void PointerMove(Vector2 position);
  /// Releases a pointer button.
  void PointerUp(int button = 0);
  /// A key went down; repeats of a key already held are ignored.
  void KeyDown(KeyCode key);
  void KeyUp(KeyCode key);
  /// Applies one touch event (Stationary changes nothing).
  void ApplyTouch(int fingerId, TouchPhase phase, Vector2 position);
  /// Overrides a named axis with a value clamped to [-1, 1] until ClearAxis; false for an
  /// unknown axis name or a value that is not a number.
  bool SetAxis(std::string_view axisName, float value);
  /// Returns a named axis to the value its keys give; false for an unknown name.
  bool ClearAxis(std::string_view axisName);
  /// True for the axis names the state knows ("Horizontal", "Vertical").
  static bool IsAxisName(std::string_view axisName) { return AxisIndex(axisName) >= 0; }
  /// Releases every button, key and touch (the window lost the focus).
  void ReleaseAll();
  /// Set by game code that reads pointer motion as mouse look: the platform then hides the
  /// pointer and holds it in the window while it has the focus, until Escape gives it back
  /// (a click takes it again); the position keeps moving by the mouse's motion, unbounded.
  bool capturePointer = false;

  /// Wheel steps this frame, positive away from the user.
  void Scroll(float steps) { _scrollDelta += steps; }
  float scrollDelta() const { return _scrollDelta; }

  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  /// The pointer position, pixels (origin bottom-left, y up).
  Vector2 pointerPosition() const { return _pointerPosition; }
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  /// "Horizontal" (right arrow or D: +1, left arrow or A: -1) or "Vertical" (up arrow or W:
  /// +1, down arrow or S: -1), opposite keys cancelling to 0, unless overridden by SetAxis;
  /// nullopt for an unknown axis name.
  std::optional<float> GetAxis(std::string_view axisName) const;
  /// The tracked touches, in the order they began.
  const std::vector<Touch>& touches() const { return _touches; }
  bool multiTouchEnabled() const { return _multiTouchEnabled; }
  /// Turning multi-touch off keeps only the touch that drives the pointer (or the oldest).
  void multiTouchEnabled(bool enabled);

 private:
  using KeyBits = std::bitset<KeyCodeCount>;

  struct Button {
    bool held = false;
    bool down = false;
    bool up = false;
    bool releasePending = false;  ///< released in the frame it went down
  };
  struct TouchTrack {
    Vector2 frameStart{0.0f, 0.0f};  ///< position at the start of this frame
    bool endPending = false;         ///< ended in the frame it began
  };

  static int AxisIndex(std::string_view axisName);
  bool IsLive(std::size_t i) const;
  void RemoveTouch(std::size_t i);

  std::array<Button, MouseButtonCount> _buttons{};
  Vector2 _pointerPosition{0.0f, 0.0f};
  KeyBits _keysHeld;
  KeyBits _keysDown;
  KeyBits _keysUp;
  KeyBits _keysReleasePending;
  std::vector<Touch> _touches;
  std::vector<TouchTrack> _tracks;  ///< parallel to _touches
  int _pointerFinger = -1;          ///< the touch that drives button 0, or -1
  std::array<std::optional<float>, 2> _axisOverride{};
  bool _multiTouchEnabled = true;
  float _scrollDelta = 0.0f;
};

}  // namespace sg
