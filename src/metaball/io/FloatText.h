#pragma once
// Float formatting for the text exporters: the shortest decimal form that reads back to the
// same single-precision value, independent of the C locale.
#include <string>

namespace sg::FloatText {

/// Appends v in its shortest round-trip form ("0.1", "-3", "1e-07"); v must be finite.
void Append(std::string& out, float v);

}  // namespace sg::FloatText
