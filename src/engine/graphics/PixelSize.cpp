/*
 * Splits the text at its first x or X and accepts it only if both halves are whole numbers in
 * range.
 */
#include "engine/graphics/PixelSize.h"

#include <charconv>

namespace sg {

std::optional<PixelSize> PixelSize::Parse(std::string_view text, int minSide, int maxSide) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  // One side: digits only (no sign, no spaces), in range.
  const auto side = [&](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The minus sign is refused by hand because from_chars accepts it. Comparing end with the end
    // of the digits refuses trailing text: "720p" stops at the p, and "1x2x3" fails on its second
    // half, "2x3".
    if (digits.empty() || digits.front() == '-' || error != std::errc() || end != digits.data() + digits.size() ||
        value < minSide || value > maxSide)
      return std::nullopt;
    return value;
  };
  const std::optional<int> w = side(text.substr(0, x));
  const std::optional<int> h = side(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return PixelSize{*w, *h};
}

}  // namespace sg
