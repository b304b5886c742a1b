#pragma once
// The GL functions the renderer calls: desktop GL 3.3 core through libepoxy, or OpenGL ES 3.0
// (WebGL2) in the browser. The shaders are the same (GLSL ES 3.00 bodies); only the version
// line and the few calls that the two APIs name differently change here.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace sg::GlApi {

/// The version line our shader bodies are compiled with.
#ifdef __EMSCRIPTEN__
inline constexpr const char* kVersionLine = "#version 300 es\n";
#else
inline constexpr const char* kVersionLine = "#version 330 core\n";
#endif

/// Depth clear value (ES has only the float form).
inline void ClearDepth(float depth) {
#ifdef __EMSCRIPTEN__
  glClearDepthf(depth);
#else
  glClearDepth(static_cast<double>(depth));
#endif
}

}  // namespace sg::GlApi
