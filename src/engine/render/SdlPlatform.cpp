#include "engine/render/SdlPlatform.h"

#include "engine/render/ImGuiLayer.h"
#include "engine/render/RenderSurface.h"

#include <SDL.h>

namespace sg {

SdlPlatform::SdlPlatform(RenderSurface& surface, ImGuiLayer* imgui) : _surface(surface), _imgui(imgui) {
  // Touches are read as finger events only, and the mouse never pretends to be a finger.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

void SdlPlatform::Suspend(World& world, bool on) {
  if (world.suspended == on) return;
  world.suspended = on;
  // Nothing stays pressed across a pause.
  if (on) {
    world.input().ReleaseAll();
    ++world.suspensions;
  }
}

bool SdlPlatform::PumpEvents(World& world) {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    switch (e.type) {
      case SDL_QUIT:
        _quit = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        Suspend(world, true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        Suspend(world, false);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            _focused = false;
            Suspend(world, true);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            _focused = true;
            Suspend(world, false);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            Suspend(world, true);
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
            Suspend(world, false);
            break;
          case SDL_WINDOWEVENT_CLOSE:
            _quit = true;
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
    if (_imgui != nullptr && _imgui->ProcessEvent(e)) continue;  // the UI took it
    // Escape gives a held pointer back; a click in the game's view takes it again.
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) _captureReleased = true;
    if (e.type == SDL_MOUSEBUTTONDOWN) _captureReleased = false;
    if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && e.key.keysym.sym >= SDLK_F1 && e.key.keysym.sym <= SDLK_F12) {
      if (onToolKey) onToolKey(e.key.keysym.sym);
      continue;
    }
    // Input that arrives while the game stands still is dropped: it resumes from rest.
    if (!world.suspended) _queue.push_back(e);
  }
  return !_quit;
}

void SdlPlatform::PollInput(World& world) {
  PumpEvents(world);
  PointerMetrics m;
  SDL_Window* w = _surface.window();
  if (w != nullptr) {
    SDL_GetWindowSize(w, &m.windowWidth, &m.windowHeight);
    SDL_GL_GetDrawableSize(w, &m.pixelWidth, &m.pixelHeight);
  }
  // The world started the frame's input (edges of the last frame cleared) before this.
  m.captured = _captured;
  for (const SDL_Event& e : _queue) SdlInput::Handle(e, m, world.input());
  _queue.clear();
  UpdatePointerCapture(world);
}

void SdlPlatform::UpdatePointerCapture(World& world) {
  const bool want = world.input().capturePointer && _focused && !_captureReleased && _surface.window() != nullptr;
  if (want == _captured) return;
  _captured = SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE) == 0 && want;
}

}  // namespace sg
