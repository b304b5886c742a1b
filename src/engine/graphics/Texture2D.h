#pragma once
// A small 2D texture made at run time: pixels set on the CPU, handed to the GPU by Apply.
// Once made unreadable, the CPU copy is gone and pixel access is refused with an error line.
#include "engine/math/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sg {

enum class TextureFormat { RGBA32, ARGB32 };
enum class FilterMode { Point, Bilinear };

class Texture2D {
 public:
  /// A texture of width x height pixels, every pixel transparent black.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);

  int width() const { return _width; }
  int height() const { return _height; }
  TextureFormat format() const { return _format; }
  bool mipChain() const { return _mipChain; }
  FilterMode filterMode = FilterMode::Bilinear;

  /// False once Apply was asked to make the texture unreadable.
  bool isReadable() const { return _readable; }
  /// Sets one pixel of the CPU copy (x to the right, y up from the bottom row).
  void SetPixel(int x, int y, const Color& color);
  Color GetPixel(int x, int y) const;
  /// Hands the CPU copy to the GPU side; makeNoLongerReadable drops the CPU copy.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);

  /// Pixels of the last Apply, RGBA8, bottom row first (the renderer uploads them).
  const std::vector<std::uint8_t>& appliedPixels() const { return _applied; }
  /// Changes on every Apply; the renderer compares it to upload again.
  std::uint64_t version() const { return _version; }

 private:
  bool CheckAccess(int x, int y) const;
  int _width;
  int _height;
  TextureFormat _format;
  bool _mipChain;
  bool _readable = true;
  std::vector<std::uint8_t> _pixels;   ///< CPU copy, RGBA8
  std::vector<std::uint8_t> _applied;  ///< GPU side copy, RGBA8
  std::uint64_t _version = 0;
};

using Texture2DPtr = std::shared_ptr<Texture2D>;

}  // namespace sg
