/*
 * Cuts the text at commas and converts piece by piece, with spaces around a number allowed. A bad
 * piece or a wrong count gives the same error, which quotes the option and the whole text.
 */
#include "app/metaball/NumberList.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace sg::NumberList {

Result<std::vector<float>> Parse(std::string_view text, size_t count, std::string_view option) {
  const auto bad = [&] {
    return Failure{fmt::format("{} needs {} numbers separated by commas, not \"{}\"", option, count, text)};
  };
  std::vector<float> values;
  size_t start = 0;
  // With <= a trailing comma is caught: "1,2," has size 4, start reaches 4, and the empty last
  // piece is refused.
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    std::string_view piece = text.substr(start, comma - start);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    // from_chars does not accept a leading plus.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // The end check refuses leftovers such as "1x".
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size() || !std::isfinite(v)) return bad();
    values.push_back(v);
    start = comma + 1;
  }
  if (values.size() != count) return bad();
  return values;
}

}  // namespace sg::NumberList
