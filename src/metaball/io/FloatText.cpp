#include "metaball/io/FloatText.h"

#include "engine/core/Assert.h"

#include <charconv>
#include <cmath>

namespace sg::FloatText {

void Append(std::string& out, float v) {
  SG_ASSERT(std::isfinite(v), "only finite values have a text form here");
  char buffer[32];
  // Without a precision, to_chars picks the shortest form that round-trips.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  SG_ASSERT(ec == std::errc(), "32 characters hold any float");
  out.append(buffer, end);
}

}  // namespace sg::FloatText
