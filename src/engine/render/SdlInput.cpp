// The one file where SDL input meets the engine's input state. The state below is a small
// stand-in: the primary pointer goes to the overlay pointer that the joystick reads, the
// keys and axes stay here.
#include "engine/render/SdlInput.h"

#include "engine/graphics/OverlayPointer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <string>

namespace sg {
namespace {

// The keys the game reads, with their engine names.
struct KeyName {
  SDL_Scancode code;
  const char* name;
};
constexpr std::array<KeyName, 11> kKeys{{{SDL_SCANCODE_SPACE, "space"},
                                         {SDL_SCANCODE_LSHIFT, "left shift"},
                                         {SDL_SCANCODE_RSHIFT, "right shift"},
                                         {SDL_SCANCODE_LEFT, "left"},
                                         {SDL_SCANCODE_RIGHT, "right"},
                                         {SDL_SCANCODE_UP, "up"},
                                         {SDL_SCANCODE_DOWN, "down"},
                                         {SDL_SCANCODE_W, "w"},
                                         {SDL_SCANCODE_A, "a"},
                                         {SDL_SCANCODE_S, "s"},
                                         {SDL_SCANCODE_D, "d"}}};

struct LocalState {
  PointerSample pointer;
  std::array<bool, kKeys.size()> held{};
  std::array<bool, kKeys.size()> down{};
  bool mouseHeld = false;
  SDL_FingerID finger = 0;
  bool fingerDown = false;
};
LocalState gState;

int KeyIndex(std::string_view name) {
  for (size_t i = 0; i < kKeys.size(); ++i)
    if (name == kKeys[i].name) return static_cast<int>(i);
  return -1;
}

void Press(const Vector2& at) {
  if (!gState.pointer.held) gState.pointer.down = true;
  gState.pointer.held = true;
  gState.pointer.position = at;
}

void Release(const Vector2& at) {
  if (gState.pointer.held) gState.pointer.up = true;
  gState.pointer.held = false;
  gState.pointer.position = at;
}

}  // namespace

Vector2 PointerMetrics::ToPixels(float x, float y) const {
  const float sx = static_cast<float>(pixelWidth) / static_cast<float>(std::max(1, windowWidth));
  const float sy = static_cast<float>(pixelHeight) / static_cast<float>(std::max(1, windowHeight));
  return {x * sx, static_cast<float>(pixelHeight) - y * sy};
}

void SdlInput::BeginFrame() {
  gState.pointer.down = gState.pointer.up = false;
  gState.pointer.scroll = 0.0f;
  gState.down.fill(false);
}

void SdlInput::Handle(const SDL_Event& e, const PointerMetrics& m) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events; their mouse copies are ignored.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || gState.fingerDown) break;
      gState.mouseHeld = e.type == SDL_MOUSEBUTTONDOWN;
      if (gState.mouseHeld)
        Press(m.ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      else
        Release(m.ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || gState.fingerDown) break;
      gState.pointer.position = m.ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      gState.pointer.scroll += static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // The first finger down is the pointer until it lifts; with multi-touch off the
      // others are not seen at all.
      const Vector2 at = m.ToPixels(e.tfinger.x * static_cast<float>(m.windowWidth),
                                    e.tfinger.y * static_cast<float>(m.windowHeight));
      if (e.type == SDL_FINGERDOWN && !gState.fingerDown && !gState.mouseHeld) {
        gState.fingerDown = true;
        gState.finger = e.tfinger.fingerId;
        Press(at);
      } else if (gState.fingerDown && e.tfinger.fingerId == gState.finger) {
        if (e.type == SDL_FINGERUP) {
          gState.fingerDown = false;
          Release(at);
        } else {
          gState.pointer.position = at;
        }
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      for (size_t i = 0; i < kKeys.size(); ++i)
        if (e.key.keysym.scancode == kKeys[i].code) {
          const bool on = e.type == SDL_KEYDOWN;
          if (on && !gState.held[i]) gState.down[i] = true;
          gState.held[i] = on;
        }
      break;
    default:
      break;
  }
}

void SdlInput::EndFrame() { OverlayPointer::Set(gState.pointer); }

void SdlInput::ReleaseAll() {
  Release(gState.pointer.position);
  gState.mouseHeld = gState.fingerDown = false;
  gState.held.fill(false);
  EndFrame();
}

bool SdlInput::GetKey(std::string_view name) const {
  const int i = KeyIndex(name);
  return i >= 0 && gState.held[static_cast<size_t>(i)];
}

bool SdlInput::GetKeyDown(std::string_view name) const {
  const int i = KeyIndex(name);
  return i >= 0 && gState.down[static_cast<size_t>(i)];
}

float SdlInput::GetAxisRaw(std::string_view name) const {
  auto k = [&](const char* n) { return GetKey(n) ? 1.0f : 0.0f; };
  if (name == "Horizontal") return std::clamp(std::max(k("right"), k("d")) - std::max(k("left"), k("a")), -1.0f, 1.0f);
  if (name == "Vertical") return std::clamp(std::max(k("up"), k("w")) - std::max(k("down"), k("s")), -1.0f, 1.0f);
  return 0.0f;
}

}  // namespace sg
