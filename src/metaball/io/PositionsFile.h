#pragma once
// The tool's positions text files, held to a stricter form than the cells' own text reader:
// every item is "(x, y, z)" with exactly three finite numbers and nothing after its ")". The
// reader the cells use keeps its lenient rules (missing numbers read as 0, extra ones and text
// after the ")" are dropped); a file a user hands the tool gets an error for each of those.
#include "engine/core/Result.h"

#include <string_view>

namespace sg::PositionsFile {

/// Nothing when every item of text is strict; else "item N: ..." for the first that is not.
Result<void> Check(std::string_view text);

}  // namespace sg::PositionsFile
