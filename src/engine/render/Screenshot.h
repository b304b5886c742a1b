#pragma once
// PNG files of frames.
#include "engine/core/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sg {

/// Writes RGBA8 pixels (top row first) as an opaque RGB PNG.
Result<void> WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace sg
