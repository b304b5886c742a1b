#pragma once
// Comma-separated number lists on the command line ("0,0,0,10,10,10").
#include <string>
#include <string_view>
#include <vector>

namespace sg::NumberList {

/// Reads exactly count finite numbers separated by commas into out; returns a message naming
/// option, empty on success.
std::string Parse(std::string_view text, size_t count, std::string_view option, std::vector<float>& out);

}  // namespace sg::NumberList
