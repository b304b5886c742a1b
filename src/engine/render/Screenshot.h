#pragma once
// PNG files of frames.
#include <cstdint>
#include <string>
#include <vector>

namespace sg {

/// Writes RGBA8 pixels (top row first) as an opaque RGB PNG; false with a message on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);

}  // namespace sg
