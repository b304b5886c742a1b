#pragma once
// The window side of the frame loop: SDL events polled (also while the game stands still),
// input handed over in the frame's input step, and the game suspended while the window is
// minimised or has lost focus.
#include "engine/core/World.h"
#include "engine/render/SdlInput.h"

#include <functional>
#include <vector>

union SDL_Event;

namespace sg {

class ImGuiLayer;
class RenderSurface;

class SdlPlatform final : public WorldModule {
 public:
  /// The surface must have a window; imgui may be null.
  SdlPlatform(RenderSurface& surface, ImGuiLayer* imgui);

  /// Polls pending events; false once the window was closed. Call it every loop turn.
  bool PumpEvents(World& world);
  /// Step 2 of a frame: this frame's input events go to the input state.
  void PollInput(World& world) override;

  /// Tool keys (F1 and the like), pressed while the UI did not take the keyboard.
  std::function<void(int sdlKeycode)> onToolKey;
  bool quitRequested() const { return _quit; }

 private:
  void Suspend(World& world, bool on);
  /// Holds the pointer (relative mouse mode) while the game asks for it, the window has the
  /// focus and Escape has not given it back since the last click.
  void UpdatePointerCapture(World& world);
  RenderSurface& _surface;
  ImGuiLayer* _imgui;
  std::vector<SDL_Event> _queue;
  bool _quit = false;
  bool _focused = true;
  bool _captureReleased = false;  ///< Escape gave the pointer back; a click takes it again
  bool _captured = false;         ///< relative mouse mode is on
};

}  // namespace sg
