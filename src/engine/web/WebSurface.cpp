// The render surface in the browser: a WebGL2 context on the page's canvas ("#canvas"). Frames
// are drawn into the offscreen target, as on the desktop, and copied onto the canvas; the
// target follows the canvas's size in pixels, which WebPlatform keeps at the page's size times
// the device's pixel ratio.
#include "engine/render/RenderSurface.h"

#include "engine/render/GlApi.h"

#include <emscripten/html5.h>

#include <algorithm>

namespace sg {
namespace {

constexpr const char* kCanvas = "#canvas";

}  // namespace

Result<std::unique_ptr<RenderSurface>> RenderSurface::Create(const SurfaceOptions& options) {
  std::unique_ptr<RenderSurface> s(new RenderSurface());
  s->_headless = false;
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // Only the copied frame lands on the canvas: it needs no depth, alpha or smoothing of its own.
  attributes.alpha = false;
  attributes.depth = false;
  attributes.stencil = false;
  attributes.antialias = false;
  attributes.premultipliedAlpha = false;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0) return Failure{"this browser gives the page no WebGL2 context"};
  s->_webContext = static_cast<std::intptr_t>(context);
  emscripten_webgl_make_context_current(context);
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(kCanvas, &w, &h);
  s->_width = std::max(1, w > 0 ? w : options.width);
  s->_height = std::max(1, h > 0 ? h : options.height);
  if (Result<void> target = s->CreateTarget(); target.HasError()) return Failure{target.GetError()};
  return s;
}

RenderSurface::~RenderSurface() {
  MakeCurrent();
  DestroyTarget();
  if (_webContext > 0) emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(_webContext));
}

void RenderSurface::MakeCurrent() {
  if (_webContext > 0) emscripten_webgl_make_context_current(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(_webContext));
}

float RenderSurface::pixelScale() const { return static_cast<float>(emscripten_get_device_pixel_ratio()); }

void RenderSurface::BeginFrame() {
  MakeCurrent();
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(kCanvas, &w, &h);
  BeginTargetFrame(w, h);
}

void RenderSurface::Present() {
  // The browser shows the canvas once the frame callback returns.
  BlitTargetToScreen();
}

}  // namespace sg
