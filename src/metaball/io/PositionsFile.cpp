/*
 * Splits the text at semicolons and tests each item in turn, stopping at the first that fails.
 * Check numbers the items from 0 and wraps the reason that Problem returns in a Failure. Parsed
 * numbers serve only the test and are then dropped.
 */
#include "metaball/io/PositionsFile.h"

#include "engine/io/JsonText.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace sg::PositionsFile {
namespace {

constexpr std::string_view kSpace = " \t\r\n";

std::string_view Trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// The reason item is not strict, or empty.
std::string Problem(std::string_view item) {
  constexpr const char* kAxes[] = {"x", "y", "z"};
  item = Trimmed(item);
  if (item.empty()) return "is empty";
  if (item.front() != '(') return "does not start with \"(\"";
  const std::size_t close = item.find(')');
  if (close == std::string_view::npos) return "has no \")\"";
  if (close + 1 != item.size()) return fmt::format("has text after its \")\" ({})", JsonText::TextExcerpt(item.substr(close + 1, 20)));
  std::string_view numbers = item.substr(1, close - 1);
  int count = 0;
  // Pieces after the third are counted but not parsed, so "(1, 2, 3, 4)" is reported as having 4
  // numbers. "()" holds one empty piece and fails on x.
  for (std::size_t start = 0;; ++count) {
    const std::size_t comma = numbers.find(',', start);
    const std::string_view piece =
        Trimmed(numbers.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (count < 3) {
      double value = 0.0;
      const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
      // The whole piece must be consumed, so "1.5f" fails, and from_chars takes no leading plus
      // sign. The second finite test rejects values such as 1e39, which fit a double but not a
      // float.
      if (piece.empty() || error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value) ||
          !std::isfinite(static_cast<float>(value)))
        return fmt::format("{} is not a finite number ({})", kAxes[count], JsonText::TextExcerpt(piece.substr(0, 20)));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The break skips the loop's own increment, so the last piece is added here.
  ++count;
  if (count != 3) return fmt::format("has {} number{}, a position has 3", count, count == 1 ? "" : "s");
  return {};
}

}  // namespace

Result<void> Check(std::string_view text) {
  int index = 0;
  for (std::size_t start = 0;; ++index) {
    const std::size_t semicolon = text.find(';', start);
    const std::string_view item =
        text.substr(start, semicolon == std::string_view::npos ? semicolon : semicolon - start);
    // Empty text counts as one empty item and fails as item 0. A trailing semicolon also leaves an
    // empty item: "(0,0,0);" fails at item 1.
    if (const std::string problem = Problem(item); !problem.empty())
      return Failure{fmt::format("item {}: {}", index, problem)};
    if (semicolon == std::string_view::npos) return {};
    start = semicolon + 1;
  }
}

}  // namespace sg::PositionsFile
