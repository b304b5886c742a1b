#pragma once
// The Dear ImGui overlay: debug text labels and tool windows drawn over the frame. With a
// window it takes SDL events; headless it only draws.
#include "engine/graphics/DebugOverlay.h"

union SDL_Event;
struct SDL_Window;
struct ImGuiContext;
struct ImFont;

namespace sg {

class ImGuiLayer {
 public:
  /// Needs the GL context current; window and glContext may be null (headless).
  ImGuiLayer(SDL_Window* window, void* glContext);
  ~ImGuiLayer();
  ImGuiLayer(const ImGuiLayer&) = delete;
  ImGuiLayer& operator=(const ImGuiLayer&) = delete;

  bool ok() const { return _ok; }
  /// Starts a frame over a target of the given size in pixels.
  void NewFrame(int width, int height, float deltaTime);
  /// Draws the labels: the automatic ones stacked in a corner window, the others at their rects.
  void DrawLabels(const DebugLabelList& labels);
  /// Draws the frame's UI into the bound framebuffer.
  void Render();
  /// Feeds a window event; true when the UI took it (the game should not see it).
  bool ProcessEvent(const SDL_Event& event);
  bool wantsPointer() const;
  bool wantsKeyboard() const;

 private:
  void DrawStyledLabel(const DebugLabelList::Label& label);
  ImGuiContext* _context = nullptr;
  ImFont* _gameFont = nullptr;  ///< large font for styled labels; null: the debug font scaled
  SDL_Window* _window = nullptr;
  bool _ok = false;
};

}  // namespace sg
