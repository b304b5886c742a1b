#pragma once
// "WxH" picture and window sizes as the command lines take them.
#include <optional>
#include <string_view>

namespace sg {

struct PixelSize {
  int width = 0;   ///< pixels
  int height = 0;  ///< pixels

  /// "1280x720" (or "1280X720") with both sides in [minSide, maxSide]; none for anything else,
  /// including a side too large for an int (never wrapped) and text after the height.
  static std::optional<PixelSize> Parse(std::string_view text, int minSide, int maxSide);
};

}  // namespace sg
