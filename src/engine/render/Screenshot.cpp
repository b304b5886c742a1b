#include "engine/render/Screenshot.h"

#include "engine/io/AtomicFile.h"

#include <stb_image_write.h>

namespace sg {

Result<void> WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4u)
    return Failure{"no frame to write"};
  // The frame's alpha says nothing about the picture: write colour only.
  std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3u);
  for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
    rgb[i * 3 + 0] = rgba[i * 4 + 0];
    rgb[i * 3 + 1] = rgba[i * 4 + 1];
    rgb[i * 3 + 2] = rgba[i * 4 + 2];
  }
  // Encoded in memory: the encoder's own file output does not report failed writes, the
  // atomic writer checks every step and keeps the old picture when one fails.
  std::string png;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3) == 0 || png.empty())
    return Failure{path + ": cannot encode the picture"};
  return AtomicFile::Write(path, png);
}

}  // namespace sg
