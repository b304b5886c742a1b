/*
 * Keeps two RGBA byte buffers: SetPixel and GetPixel work on _pixels, and Apply copies that to
 * _applied and raises the version. Edits therefore stay invisible to readers of appliedPixels
 * until the next Apply.
 */
#include "engine/graphics/Texture2D.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>

namespace sg {
namespace {
// Clamps first so the result fits a byte, then rounds: 0.5 becomes 127.5 and is stored as 128.
std::uint8_t ToByte(float c) { return static_cast<std::uint8_t>(std::lround(Mathf::Clamp01(c) * 255.0f)); }
}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : _width(std::max(1, width)), _height(std::max(1, height)), _format(format), _mipChain(mipChain) {
  // Uses the clamped members, not the parameters, so there is at least one pixel. Both buffers
  // start equal, which gives appliedPixels its full size before the first Apply.
  _pixels.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4u, 0);
  _applied = _pixels;
}

bool Texture2D::CheckAccess(int x, int y) const {
  if (!_readable) {
    Debug::LogError("Texture is not readable: its pixels were handed to the GPU and dropped from memory");
    return false;
  }
  // Coordinates outside the texture are refused silently; only an unreadable texture logs.
  return x >= 0 && y >= 0 && x < _width && y < _height;
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (!CheckAccess(x, y)) return;
  // Four bytes per pixel, row by row: in a texture 4 wide, x = 1, y = 2 starts at byte (2 * 4 + 1)
  // * 4 = 36.
  std::uint8_t* p = &_pixels[(static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4u];
  p[0] = ToByte(color.r);
  p[1] = ToByte(color.g);
  p[2] = ToByte(color.b);
  p[3] = ToByte(color.a);
}

Color Texture2D::GetPixel(int x, int y) const {
  if (!CheckAccess(x, y)) return {};
  const std::uint8_t* p =
      &_pixels[(static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4u];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
  if (!_readable) {
    Debug::LogError("Texture is not readable: Apply has nothing to hand over");
    return;
  }
  _applied = _pixels;
  ++_version;
  if (makeNoLongerReadable) {
    // There is no way back: later SetPixel, GetPixel and Apply calls stop at this flag, while
    // _applied stays filled.
    _readable = false;
    _pixels.clear();
    _pixels.shrink_to_fit();
  }
}

}  // namespace sg
