#pragma once
// Comma-separated number lists on the command line ("0,0,0,10,10,10").
#include "engine/core/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace sg::NumberList {

/// Exactly count finite numbers separated by commas; an error naming option.
Result<std::vector<float>> Parse(std::string_view text, size_t count, std::string_view option);

}  // namespace sg::NumberList
