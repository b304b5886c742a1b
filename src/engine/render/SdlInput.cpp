/*
 * Translates SDL events into calls on the engine's InputState. Handle takes one event at a time
 * and sends positions through PointerMetrics, which turns SDL's window points, counted down from
 * the top, into drawable pixels counted up from the bottom. Keys and buttons pass through
 * ToKeyCode and ToButton, and those without a counterpart are dropped. Nothing is kept here
 * between events: while the pointer is captured, its last position is read back from InputState.
 */
#include "engine/render/SdlInput.h"

#include "engine/input/InputState.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace sg {
namespace {

// The keys the engine knows, by SDL scan code.
struct KeyMap {
  SDL_Scancode code;
  KeyCode key;
};

// Scan codes name physical keys, so the result does not depend on the keyboard layout. The table
// is searched first, then letters and digits are worked out by their distance from the first of
// their run.
std::optional<KeyCode> ToKeyCode(SDL_Scancode code) {
  static constexpr std::array<KeyMap, 24> kNamed{{
      {SDL_SCANCODE_SPACE, KeyCode::Space},       {SDL_SCANCODE_RETURN, KeyCode::Return},
      {SDL_SCANCODE_ESCAPE, KeyCode::Escape},     {SDL_SCANCODE_TAB, KeyCode::Tab},
      {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace}, {SDL_SCANCODE_DELETE, KeyCode::Delete},
      {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},  {SDL_SCANCODE_RSHIFT, KeyCode::RightShift},
      {SDL_SCANCODE_LCTRL, KeyCode::LeftControl}, {SDL_SCANCODE_RCTRL, KeyCode::RightControl},
      {SDL_SCANCODE_LALT, KeyCode::LeftAlt},      {SDL_SCANCODE_RALT, KeyCode::RightAlt},
      {SDL_SCANCODE_UP, KeyCode::UpArrow},        {SDL_SCANCODE_DOWN, KeyCode::DownArrow},
      {SDL_SCANCODE_LEFT, KeyCode::LeftArrow},    {SDL_SCANCODE_RIGHT, KeyCode::RightArrow},
      {SDL_SCANCODE_F1, KeyCode::F1},             {SDL_SCANCODE_F2, KeyCode::F2},
      {SDL_SCANCODE_F3, KeyCode::F3},             {SDL_SCANCODE_F4, KeyCode::F4},
      {SDL_SCANCODE_F5, KeyCode::F5},             {SDL_SCANCODE_F6, KeyCode::F6},
      {SDL_SCANCODE_F7, KeyCode::F7},             {SDL_SCANCODE_F8, KeyCode::F8},
  }};
  for (const KeyMap& k : kNamed)
    if (k.code == code) return k.key;
  // Relies on KeyCode listing A to Z without gaps, as SDL does: SDL_SCANCODE_D is 3 past A and
  // gives the KeyCode 3 past KeyCode::A.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code - SDL_SCANCODE_A));
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (code - SDL_SCANCODE_1));
  // SDL places 0 after 9, so it cannot share the arithmetic that starts at 1.
  if (code == SDL_SCANCODE_0) return KeyCode::Alpha0;
  return std::nullopt;
}

// SDL counts left, middle, right, while the engine's order is left 0, right 1, middle 2. Other
// buttons give -1, which Handle ignores.
int ToButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

// With an 800 by 600 window over 1600 by 1200 pixels, the point (100, 50) becomes (200, 1100). The
// lower bound of 1 avoids dividing by zero when the window has no size.
Vector2 PointerMetrics::ToPixels(float x, float y) const {
  const float sx = static_cast<float>(pixelWidth) / static_cast<float>(std::max(1, windowWidth));
  const float sy = static_cast<float>(pixelHeight) / static_cast<float>(std::max(1, windowHeight));
  return {x * sx, static_cast<float>(pixelHeight) - y * sy};
}

// Subtracting the mapped origin cancels the height offset but keeps the scale and the flip. With
// the same window, a motion of (10, 5) maps to (20, 1190), less (0, 1200), which is (20, -10).
Vector2 PointerMetrics::DeltaToPixels(float dx, float dy) const {
  const Vector2 origin = ToPixels(0.0f, 0.0f);
  return ToPixels(dx, dy) - origin;
}

void SdlInput::Handle(const SDL_Event& e, const PointerMetrics& m, InputState& state) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches arrive as finger events; SDL's mouse copies of them are dropped.
      const int button = ToButton(e.button.button);
      if (e.button.which == SDL_TOUCH_MOUSEID || button < 0) break;
      // A held pointer stays where mouse look has taken it.
      const Vector2 at = m.captured ? state.pointerPosition()
                                    : m.ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        state.PointerDown(at, button);
      } else {
        // PointerUp takes no position, so the pointer is first moved to where the button was
        // released.
        state.PointerMove(at);
        state.PointerUp(button);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      // Under capture only the relative motion counts, added to the position InputState already
      // holds.
      if (m.captured)
        state.PointerMove(state.pointerPosition() +
                          m.DeltaToPixels(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)));
      else
        state.PointerMove(m.ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // A flipped wheel reports its steps with the sign reversed; negating them gives both
      // settings the same direction.
      state.Scroll(static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window, so they are scaled to points first:
      // 0.5 across an 800-point window is 400, which ToPixels then turns into pixels.
      const Vector2 at = m.ToPixels(e.tfinger.x * static_cast<float>(m.windowWidth),
                                    e.tfinger.y * static_cast<float>(m.windowHeight));
      const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                               : e.type == SDL_FINGERUP   ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
      state.ApplyTouch(static_cast<int>(e.tfinger.fingerId), phase, at);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The system's auto-repeat is dropped, so holding a key gives a single KeyDown.
      if (e.key.repeat != 0) break;
      if (auto key = ToKeyCode(e.key.keysym.scancode)) {
        if (e.type == SDL_KEYDOWN)
          state.KeyDown(*key);
        else
          state.KeyUp(*key);
      }
      break;
    default:
      break;
  }
}

}  // namespace sg
