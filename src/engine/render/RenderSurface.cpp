/*
 * Makes the GL 3.3 core context that the renderer draws with and ties the frame loop to it. Create
 * tries a surfaceless EGL context first when headless and otherwise, or when that fails, goes
 * through an SDL window; the offscreen target is then built the same way on either. Each frame,
 * BeginFrame makes the context current and matches the target to the drawable size, and Present
 * copies it to the window. A surface holds either the EGL pair or the SDL handles, and MakeCurrent
 * and the destructor pick their path by which are set.
 */
#include "engine/render/RenderSurface.h"

#include "engine/render/LeakReportLibraries.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>

namespace sg {
namespace {

struct EglContext {
  void* display;
  void* context;
};

// EGL on Mesa's surfaceless platform: a GL 3.3 core context with no surface at all.
Result<EglContext> CreateEglContext() {
  // Asked without a display, EGL lists its client extensions, so this check can come before any
  // display exists.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    return Failure{"EGL has no surfaceless platform"};
  EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor))
    return Failure{"cannot initialise the surfaceless EGL display"};
  // EGL creates OpenGL ES contexts unless told otherwise, so this must precede eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    eglTerminate(dpy);
    return Failure{"EGL cannot bind desktop OpenGL"};
  }
  // The surface type is named because EGL's default asks for window support, which a surfaceless
  // display does not offer. No depth is requested: the offscreen target brings its own.
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                  EGL_RED_SIZE,        8,               EGL_GREEN_SIZE,      8,
                                  EGL_BLUE_SIZE,       8,               EGL_ALPHA_SIZE,      8,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
    eglTerminate(dpy);
    return Failure{"EGL has no desktop GL configuration"};
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,       3, EGL_CONTEXT_MINOR_VERSION, 3,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                   EGL_NONE};
  EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
  if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    if (ctx != EGL_NO_CONTEXT) eglDestroyContext(dpy, ctx);
    eglTerminate(dpy);
    return Failure{"cannot make a GL 3.3 core context on EGL"};
  }
  return EglContext{dpy, ctx};
}

}  // namespace

Result<std::unique_ptr<RenderSurface>> RenderSurface::Create(const SurfaceOptions& options) {
  std::unique_ptr<RenderSurface> s(new RenderSurface());
  s->_width = std::max(1, options.width);
  s->_height = std::max(1, options.height);
  s->_headless = options.headless;
  std::string eglError;
  if (options.headless) {
    if (const Result<EglContext> egl = CreateEglContext(); egl.IsValid()) {
      s->_eglDisplay = egl.Get().display;
      s->_eglContext = egl.Get().context;
    } else {
      eglError = egl.GetError();
    }
  }
  // Reached with a window wanted or after EGL failed. In the second case eglError leads the
  // message if SDL video fails too.
  if (s->_eglContext == nullptr) {
    // A window (hidden when headless: the offscreen video driver gives a context too).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      return Failure{(eglError.empty() ? "" : eglError + "; ") + "SDL video: " + SDL_GetError()};
    // Set as soon as the subsystem is up, so that an early return below lets the destructor shut
    // it down.
    s->_sdlVideo = true;
    // SDL reads these attributes when it creates the window and context, so they come first. The
    // window needs no depth buffer, since it only receives a colour copy.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
    s->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (s->_window == nullptr) return Failure{std::string("cannot open a window: ") + SDL_GetError()};
    s->_sdlContext = SDL_GL_CreateContext(s->_window);
    if (s->_sdlContext == nullptr) return Failure{std::string("cannot make a GL 3.3 core context: ") + SDL_GetError()};
    SDL_GL_MakeCurrent(s->_window, static_cast<SDL_GLContext>(s->_sdlContext));
    if (!options.headless) {
      // Late swaps tear rather than wait a whole frame; no vsync at all as the last resort.
      if (!options.vsync || (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0))
        SDL_GL_SetSwapInterval(0);
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(s->_window, &w, &h);
      // The options gave window points; from here the size is in pixels. A 1280 x 720 window at
      // double scale gives 2560 x 1440.
      s->_width = std::max(1, w);
      s->_height = std::max(1, h);
    }
  }
  // CreateTarget allocates at _width x _height, so the size must be final by now.
  if (Result<void> target = s->CreateTarget(); target.HasError()) return Failure{target.GetError()};
  KeepLoadedLibrariesForLeakReports();  // the driver is loaded by now
  return s;
}

RenderSurface::~RenderSurface() {
  // GL deletes act on the current context, so this one is made current before its target goes.
  // Surfaces that failed halfway through Create also end here, hence the null checks.
  MakeCurrent();
  DestroyTarget();
  if (_sdlContext != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_sdlContext));
  if (_window != nullptr) SDL_DestroyWindow(_window);
  if (_sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (_eglDisplay != nullptr) {
    eglMakeCurrent(_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(_eglDisplay, _eglContext);
    eglTerminate(_eglDisplay);
  }
}

void RenderSurface::MakeCurrent() {
  if (_eglDisplay != nullptr)
    eglMakeCurrent(_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, _eglContext);
  else if (_window != nullptr)
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_sdlContext));
}

float RenderSurface::pixelScale() const {
  if (_headless) return 1.0f;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(_window, &ww, &wh);
  // With 2560 pixels across 1280 points this is 2. The width is the one the last frame began with.
  return ww > 0 ? static_cast<float>(_width) / static_cast<float>(ww) : 1.0f;
}

void RenderSurface::BeginFrame() {
  MakeCurrent();
  int w = _width, h = _height;
  // Headless, w and h keep the current size, so BeginTargetFrame reuses the target.
  if (!_headless) SDL_GL_GetDrawableSize(_window, &w, &h);
  BeginTargetFrame(w, h);
}

void RenderSurface::Present() {
  if (_headless) return;
  BlitTargetToScreen();
  SDL_GL_SwapWindow(_window);
}

}  // namespace sg
