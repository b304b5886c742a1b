#pragma once
// Rows of inside bits: bit x of word x / 64 holds sample x of a grid row; bits past the row's
// last sample are 0.
#include <cstdint>

namespace sg::BitRows {

/// Bits x of a 64-sample word that start an edge to sample x + 1 within a row of nx samples.
inline std::uint64_t EdgeStartMask(int word, int nx) {
  const int first = word * 64;
  const int last = nx - 2;
  if (last < first) return 0;
  if (last - first >= 63) return ~std::uint64_t{0};
  return (std::uint64_t{1} << (last - first + 1)) - 1;
}

/// The word of a row shifted so that bit x holds sample x + 1.
inline std::uint64_t NextSample(const std::uint64_t* row, int word, int words) {
  const std::uint64_t carry = word + 1 < words ? row[word + 1] << 63 : 0;
  return (row[word] >> 1) | carry;
}

/// Bits from..to (inclusive, 0 to 63) of a word.
inline std::uint64_t Span(int from, int to) {
  const std::uint64_t upTo = to >= 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (to + 1)) - 1;
  return upTo & ~((std::uint64_t{1} << from) - 1);
}

/// Bits of a word for samples from..to (inclusive, row coordinates; none when to < from).
inline std::uint64_t Columns(int word, int from, int to) {
  const int first = word * 64;
  if (to < from || to < first || from > first + 63) return 0;
  return Span(from > first ? from - first : 0, to < first + 63 ? to - first : 63);
}

}  // namespace sg::BitRows
