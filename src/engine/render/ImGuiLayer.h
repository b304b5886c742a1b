#pragma once
// The Dear ImGui overlay: debug text labels and tool windows drawn over the frame. With a
// window it takes SDL events; headless it only draws.
#include "engine/graphics/DebugOverlay.h"

#include <cstddef>
#include <span>

union SDL_Event;
struct SDL_Window;
struct ImGuiContext;
struct ImFont;
struct ImDrawList;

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
  /// Draws the labels that belong to no canvas: the automatic ones stacked in a corner window,
  /// the others at their rects. They show when Render runs, over everything.
  void DrawLabels(const DebugLabelList& labels);
  /// Draws the given labels of a canvas into the bound framebuffer now, between the overlay's
  /// canvases (inside a frame: after NewFrame).
  void DrawCanvasLabels(const DebugLabelList& labels, std::span<const std::size_t> which);
  /// Draws the frame's UI into the bound framebuffer.
  void Render();
  /// Feeds a window event; true when the UI took it (the game should not see it).
  bool ProcessEvent(const SDL_Event& event);
  bool wantsPointer() const;
  bool wantsKeyboard() const;

 private:
  void DrawStyledLabel(ImDrawList& draw, const DebugLabelList::Label& label);
  ImGuiContext* _context = nullptr;
  ImFont* _gameFont = nullptr;                     ///< large font for styled labels; null: the debug font scaled
  [[maybe_unused]] SDL_Window* _window = nullptr;  ///< unused on the web
  ImDrawList* _canvasDraw = nullptr;               ///< the canvas labels' list, kept between draws
  bool _ok = false;
};

}  // namespace sg
