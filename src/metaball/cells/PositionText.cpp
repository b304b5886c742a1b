#include "metaball/cells/PositionText.h"

#include "metaball/cells/PositionTextError.h"

#include "engine/io/JsonText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace sg::PositionText {

namespace {

void AppendNumber(std::string& out, float value) {
  // A tie at the fourth decimal is exact only for odd multiples of 1/16; the fixed-point
  // format rounds those away from zero, where to_chars would round them to even.
  const float sixteenths = value * 16.0f;  // exact: a power of two
  if (std::isfinite(sixteenths) && sixteenths == std::trunc(sixteenths) &&
      std::fmod(sixteenths, 2.0f) != 0.0f) {
    const long long thousandths = (static_cast<long long>(std::fabs(sixteenths)) * 125 + 1) / 2;
    const long long fraction = thousandths % 1000;
    if (value < 0.0f) out += '-';
    out += std::to_string(thousandths / 1000);
    out += '.';
    out += static_cast<char>('0' + fraction / 100);
    out += static_cast<char>('0' + fraction / 10 % 10);
    out += static_cast<char>('0' + fraction % 10);
    return;
  }
  // Fixed point, three decimals, no grouping; the buffer holds any float written so.
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  out.append(buffer, r.ptr);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal with an optional sign and exponent (also "inf" and "nan", which the writer
// produces for such values), with blanks around it; the whole piece must be the number.
float ParseNumber(std::string_view piece, std::string_view item, int itemIndex) {
  std::string_view s = Trim(piece);
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);  // from_chars takes no "+"; "+-1" stays refused below
  if (s.empty() || (plus && s.front() == '-')) {
    throw PositionTextError(item, itemIndex, JsonText::TextExcerpt(piece) + " is not a number");
  }
  float value = 0.0f;
  const std::from_chars_result r =
      std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    throw PositionTextError(item, itemIndex, JsonText::TextExcerpt(piece) + " is out of range");
  }
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    throw PositionTextError(item, itemIndex, JsonText::TextExcerpt(piece) + " is not a number");
  }
  return value;
}

}  // namespace

void AppendItem(std::string& out, const Vector3& position) {
  out += '(';
  AppendNumber(out, position.x);
  out += ", ";
  AppendNumber(out, position.y);
  out += ", ";
  AppendNumber(out, position.z);
  out += ')';
}

Vector3 ParseItem(std::string_view item, int itemIndex) {
  const size_t open = item.find('(');
  const size_t close = item.find(')');
  if (close == std::string_view::npos) throw PositionTextError(item, itemIndex, "no closing \")\"");
  if (open != std::string_view::npos && close < open) {
    throw PositionTextError(item, itemIndex, "\")\" comes before \"(\"");
  }
  const size_t start = open == std::string_view::npos ? 0 : open + 1;
  std::string_view inner = item.substr(start, close - start);

  Vector3 v(0.0f, 0.0f, 0.0f);
  for (int k = 0; k < 3; ++k) {
    const size_t comma = inner.find(',');
    v[k] = ParseNumber(inner.substr(0, comma), item, itemIndex);
    if (comma == std::string_view::npos) break;
    inner.remove_prefix(comma + 1);
  }
  return v;
}

std::vector<Vector3> ParseItems(std::string_view text) {
  std::vector<Vector3> positions;
  int index = 0;
  for (;;) {
    const size_t semicolon = text.find(';');
    positions.push_back(ParseItem(text.substr(0, semicolon), index++));
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  return positions;
}

}  // namespace sg::PositionText
