#pragma once
// Whole-file output that never leaves a partial file behind: the bytes go to a temporary
// file in the target folder, are flushed to disk, and only then renamed over the target.
#include "engine/core/Result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace sg::AtomicFile {

/// Writes bytes to path; an error names the path. On failure the target is untouched and no
/// temporary file remains.
Result<void> Write(const std::filesystem::path& path, std::string_view bytes);

}  // namespace sg::AtomicFile
