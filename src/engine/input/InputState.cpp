/*
 * Turns raw pointer, key and touch events into state that can be queried per frame. BeginFrame
 * clears the one-frame flags, the event methods then set them, and the getters read them until the
 * next BeginFrame. A press and release within one frame is spread over two, so that a short tap is
 * still seen as held. The first finger down also drives the pointer and button 0. _touches and
 * _tracks are parallel lists whose entries must be added and removed together.
 */
#include "engine/input/InputState.h"

#include <algorithm>
#include <cmath>

namespace sg {
namespace {

constexpr std::string_view AxisNames[] = {"Horizontal", "Vertical"};

std::size_t Bit(KeyCode key) { return static_cast<std::size_t>(key); }

// Guards the bitset accesses, since the key's value is used directly as the bit index.
bool ValidKey(KeyCode key) { return key != KeyCode::None && static_cast<int>(key) < KeyCodeCount; }

bool ValidButton(int button) { return button >= 0 && button < InputState::MouseButtonCount; }

}  // namespace

void InputState::BeginFrame() {
  _scrollDelta = 0.0f;
  for (Button& b : _buttons) {
    b.down = false;
    // Delivers a release that was held back. Pressed and released in frame 1, a button reads down
    // and held there, up and not held in frame 2, and neither in frame 3.
    b.up = b.releasePending;
    if (b.releasePending) b.held = false;
    b.releasePending = false;
  }
  _keysDown.reset();
  // The keys follow the same scheme; the pending bits must be read by both lines before they are
  // cleared.
  _keysUp = _keysReleasePending;
  _keysHeld &= ~_keysReleasePending;
  _keysReleasePending.reset();

  // Touches that reported Ended last frame leave; the rest start the frame at rest.
  for (std::size_t i = _touches.size(); i-- > 0;)
    if (_touches[i].phase == TouchPhase::Ended) RemoveTouch(i);
  for (std::size_t i = 0; i < _touches.size(); ++i) {
    Touch& t = _touches[i];
    TouchTrack& track = _tracks[i];
    // A touch that began and ended within the last frame reports Ended now and is removed by the
    // next BeginFrame.
    t.phase = track.endPending ? TouchPhase::Ended : TouchPhase::Stationary;
    track.endPending = false;
    track.frameStart = t.position;
    t.deltaPosition = Vector2(0.0f, 0.0f);
  }
}

void InputState::PointerDown(Vector2 position, int button) {
  // The position is taken even when the button number is invalid.
  _pointerPosition = position;
  if (!ValidButton(button)) return;
  Button& b = _buttons[static_cast<std::size_t>(button)];
  if (b.releasePending) {
    b.releasePending = false;  // pressed again before the frame saw the release: one press
    return;
  }
  // A repeated press while held must not raise down again.
  if (b.held) return;
  b.held = true;
  b.down = true;
}

void InputState::PointerMove(Vector2 position) { _pointerPosition = position; }

void InputState::PointerUp(int button) {
  if (!ValidButton(button)) return;
  Button& b = _buttons[static_cast<std::size_t>(button)];
  if (!b.held || b.releasePending) return;
  // Clearing held now would hide the press from GetMouseButton for the whole frame, so the release
  // waits for BeginFrame.
  if (b.down) {
    b.releasePending = true;
    return;
  }
  b.held = false;
  b.up = true;
}

void InputState::KeyDown(KeyCode key) {
  if (!ValidKey(key)) return;
  const std::size_t k = Bit(key);
  // Pressing again cancels the waiting release, as for buttons; the key simply stays held.
  if (_keysReleasePending[k]) {
    _keysReleasePending[k] = false;
    return;
  }
  if (_keysHeld[k]) return;
  _keysHeld[k] = true;
  _keysDown[k] = true;
}

void InputState::KeyUp(KeyCode key) {
  if (!ValidKey(key)) return;
  const std::size_t k = Bit(key);
  if (!_keysHeld[k] || _keysReleasePending[k]) return;
  // A key that went down this frame stays held until the next BeginFrame.
  if (_keysDown[k]) {
    _keysReleasePending[k] = true;
    return;
  }
  _keysHeld[k] = false;
  _keysUp[k] = true;
}

// A touch whose end is waiting still shows Began but counts as finished, so its finger id can
// start a new touch.
bool InputState::IsLive(std::size_t i) const {
  return _touches[i].phase != TouchPhase::Ended && !_tracks[i].endPending;
}

// Erases from both lists to keep their indices matched. Later entries shift down, so loops that
// remove touches run from the end.
void InputState::RemoveTouch(std::size_t i) {
  _touches.erase(_touches.begin() + static_cast<std::ptrdiff_t>(i));
  _tracks.erase(_tracks.begin() + static_cast<std::ptrdiff_t>(i));
}

void InputState::ApplyTouch(int fingerId, TouchPhase phase, Vector2 position) {
  // Stationary is worked out by BeginFrame, so as an event it carries nothing.
  if (phase == TouchPhase::Stationary) return;
  const auto found =
      std::find_if(_touches.begin(), _touches.end(), [&](const Touch& t) { return t.fingerId == fingerId; });
  const std::size_t i = static_cast<std::size_t>(found - _touches.begin());
  // When nothing is found, i equals the list size; the test against end() comes first so that
  // IsLive isn't called with it.
  const bool tracked = found != _touches.end() && IsLive(i);

  if (phase == TouchPhase::Began && !tracked) {
    bool anyLive = false;
    for (std::size_t j = 0; j < _touches.size(); ++j) anyLive = anyLive || IsLive(j);
    // With multi-touch off, a second finger is dropped here, and its later moves and end are
    // dropped too because it was never tracked.
    if (!_multiTouchEnabled && anyLive) return;
    // A finger id may come back while its last touch still reports Ended this frame.
    if (found != _touches.end()) RemoveTouch(i);
    _touches.push_back({fingerId, TouchPhase::Began, position, Vector2(0.0f, 0.0f)});
    _tracks.push_back({position, false});
    // A negative value means no finger drives the pointer. When the driving finger lifts, another
    // one already down doesn't take over; the next new touch does.
    if (_pointerFinger < 0) {
      _pointerFinger = fingerId;
      PointerDown(position, 0);
    }
    return;
  }
  if (!tracked) return;  // never began, or ignored while multi-touch is off

  // Began for a touch already down reads as a move.
  Touch& t = _touches[i];
  t.position = position;
  // Measured from the start of the frame, not from the last event: starting at x = 10, moves to 14
  // and then 20 give a delta of 10.
  t.deltaPosition = position - _tracks[i].frameStart;
  // Began is kept through moves in the same frame, so the start of a touch isn't lost.
  if (t.phase == TouchPhase::Stationary) t.phase = TouchPhase::Moved;
  if (phase == TouchPhase::Ended) {
    // A tap within one frame has to show Began first; the flag makes BeginFrame report Ended next.
    if (t.phase == TouchPhase::Began)
      _tracks[i].endPending = true;
    else
      t.phase = TouchPhase::Ended;
  }
  if (fingerId == _pointerFinger) {
    // Moves before releasing, so the release is seen at the final position. PointerUp applies its
    // own delay for a tap within one frame.
    PointerMove(position);
    if (phase == TouchPhase::Ended) {
      PointerUp(0);
      _pointerFinger = -1;
    }
  }
}

int InputState::AxisIndex(std::string_view axisName) {
  for (std::size_t i = 0; i < std::size(AxisNames); ++i)
    if (AxisNames[i] == axisName) return static_cast<int>(i);
  return -1;
}

bool InputState::SetAxis(std::string_view axisName, float value) {
  const int a = AxisIndex(axisName);
  // NaN is refused because std::clamp would let it through; other values are limited, so 2.5 is
  // stored as 1.
  if (a < 0 || std::isnan(value)) return false;
  _axisOverride[static_cast<std::size_t>(a)] = std::clamp(value, -1.0f, 1.0f);
  return true;
}

bool InputState::ClearAxis(std::string_view axisName) {
  const int a = AxisIndex(axisName);
  if (a < 0) return false;
  // The axis goes back to following the keys.
  _axisOverride[static_cast<std::size_t>(a)].reset();
  return true;
}

// Uses the normal release paths, so up flags and Ended phases are still reported, a frame late for
// whatever was pressed in this one.
void InputState::ReleaseAll() {
  for (int b = 0; b < MouseButtonCount; ++b) PointerUp(b);
  for (int k = 1; k < KeyCodeCount; ++k) KeyUp(static_cast<KeyCode>(k));
  // Ending a touch changes its phase or flag but removes nothing, so the indices stay valid during
  // the loop.
  for (std::size_t i = 0; i < _touches.size(); ++i)
    if (IsLive(i)) ApplyTouch(_touches[i].fingerId, TouchPhase::Ended, _touches[i].position);
}

bool InputState::GetMouseButton(int button) const {
  return ValidButton(button) && _buttons[static_cast<std::size_t>(button)].held;
}

bool InputState::GetMouseButtonDown(int button) const {
  return ValidButton(button) && _buttons[static_cast<std::size_t>(button)].down;
}

bool InputState::GetMouseButtonUp(int button) const {
  return ValidButton(button) && _buttons[static_cast<std::size_t>(button)].up;
}

bool InputState::GetKey(KeyCode key) const { return ValidKey(key) && _keysHeld[Bit(key)]; }
bool InputState::GetKeyDown(KeyCode key) const { return ValidKey(key) && _keysDown[Bit(key)]; }
bool InputState::GetKeyUp(KeyCode key) const { return ValidKey(key) && _keysUp[Bit(key)]; }

std::optional<float> InputState::GetAxis(std::string_view axisName) const {
  const int a = AxisIndex(axisName);
  if (a < 0) return std::nullopt;
  // An override wins over the keys even when it is 0.
  if (const std::optional<float>& v = _axisOverride[static_cast<std::size_t>(a)]) return *v;
  const auto held = [this](KeyCode k1, KeyCode k2) { return GetKey(k1) || GetKey(k2); };
  const bool plus = a == 0 ? held(KeyCode::RightArrow, KeyCode::D) : held(KeyCode::UpArrow, KeyCode::W);
  const bool minus = a == 0 ? held(KeyCode::LeftArrow, KeyCode::A) : held(KeyCode::DownArrow, KeyCode::S);
  // Opposite directions cancel to 0, and holding both keys of one direction still gives 1.
  return static_cast<float>(plus) - static_cast<float>(minus);
}

void InputState::multiTouchEnabled(bool enabled) {
  _multiTouchEnabled = enabled;
  if (enabled) return;
  // Keep the pointer's touch, else the oldest live one; forget the other live touches.
  std::size_t keep = _touches.size();
  // keep equal to the list size means that no live touch has been found yet. The first live one is
  // a fallback, replaced if the pointer's finger turns up later in the list.
  for (std::size_t i = 0; i < _touches.size(); ++i) {
    if (!IsLive(i)) continue;
    if (_touches[i].fingerId == _pointerFinger) {
      keep = i;
      break;
    }
    if (keep == _touches.size()) keep = i;
  }
  // Dropped touches vanish without reporting Ended, while those already ending stay to finish
  // their report.
  for (std::size_t i = _touches.size(); i-- > 0;)
    if (i != keep && IsLive(i)) RemoveTouch(i);
}

}  // namespace sg
