#pragma once
// Where the renderer draws: an offscreen colour + depth target on a GL 3.3 core context,
// shown in an SDL window when there is one. Headless, the context comes from EGL on Mesa's
// surfaceless platform (no display needed), or from a hidden SDL window as a fallback. The web
// build makes it on the page's canvas (WebGL2) instead: engine/web/WebSurface.cpp.
#include "engine/core/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace sg {

struct SurfaceOptions {
  int width = 1280;   ///< pixels (headless), or window points
  int height = 720;
  bool headless = true;
  std::string title = "slimegate";
  bool vsync = true;
};

class RenderSurface {
 public:
  /// Makes the context and target (never null); an error when that fails.
  static Result<std::unique_ptr<RenderSurface>> Create(const SurfaceOptions& options);
  ~RenderSurface();
  RenderSurface(const RenderSurface&) = delete;
  RenderSurface& operator=(const RenderSurface&) = delete;

  /// Drawable size in pixels (window size times the display scale on high-DPI screens).
  int width() const { return _width; }
  int height() const { return _height; }
  bool headless() const { return _headless; }
  /// The visible window, or null headless.
  SDL_Window* window() const { return _headless ? nullptr : _window; }
  /// The SDL GL context of the window, or null.
  void* glContext() const { return _sdlContext; }
  /// Follows the window's drawable size and binds the offscreen target.
  void BeginFrame();
  /// Shows the frame in the window (nothing headless).
  void Present();
  /// The last frame drawn, RGBA8, top row first.
  void ReadPixels(std::vector<std::uint8_t>& rgba) const;
  /// Makes the context current on this thread.
  void MakeCurrent();
  /// Ratio of drawable pixels to window points.
  float pixelScale() const;

 private:
  RenderSurface() = default;
  Result<void> CreateTarget();
  void DestroyTarget();
  /// Remakes the target at a new drawable size (w, h), and binds it for the frame.
  void BeginTargetFrame(int w, int h);
  /// Copies the target onto the default framebuffer, then binds the target again.
  void BlitTargetToScreen();

  SDL_Window* _window = nullptr;
  void* _sdlContext = nullptr;
  void* _eglDisplay = nullptr;
  void* _eglContext = nullptr;
  std::intptr_t _webContext = 0;  ///< the canvas's WebGL2 context (web build)
  bool _sdlVideo = false;
  bool _headless = true;
  int _width = 0;
  int _height = 0;
  unsigned _fbo = 0;
  unsigned _color = 0;
  unsigned _depth = 0;
};

}  // namespace sg
