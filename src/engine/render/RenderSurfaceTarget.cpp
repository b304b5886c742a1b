// The offscreen target every frame is drawn into, and reading it back: the same on the desktop
// and on the web (where the context comes from the browser's canvas instead).
#include "engine/render/RenderSurface.h"

#include "engine/render/GlApi.h"

#include <cstring>

namespace sg {

Result<void> RenderSurface::CreateTarget() {
  glGenFramebuffers(1, &_fbo);
  glGenRenderbuffers(1, &_color);
  glGenRenderbuffers(1, &_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, _color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, _width, _height);
  glBindRenderbuffer(GL_RENDERBUFFER, _depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, _width, _height);
  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return Failure{"the offscreen target is incomplete"};
  return {};
}

void RenderSurface::DestroyTarget() {
  if (_fbo != 0) glDeleteFramebuffers(1, &_fbo);
  if (_color != 0) glDeleteRenderbuffers(1, &_color);
  if (_depth != 0) glDeleteRenderbuffers(1, &_depth);
  _fbo = _color = _depth = 0;
}

void RenderSurface::BeginTargetFrame(int w, int h) {
  if (w > 0 && h > 0 && (w != _width || h != _height)) {
    DestroyTarget();
    _width = w;
    _height = h;
    // A target that cannot follow the new size leaves the frame blank; the next resize retries.
    static_cast<void>(CreateTarget());
  }
  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  glViewport(0, 0, _width, _height);
}

void RenderSurface::BlitTargetToScreen() {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
}

void RenderSurface::ReadPixels(std::vector<std::uint8_t>& rgba) const {
  const size_t row = static_cast<size_t>(_width) * 4u;
  rgba.resize(row * static_cast<size_t>(_height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL rows run bottom to top; images are stored top row first.
  std::vector<std::uint8_t> tmp(row);
  for (int y = 0; y < _height / 2; ++y) {
    std::uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
    std::uint8_t* b = rgba.data() + static_cast<size_t>(_height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

}  // namespace sg
