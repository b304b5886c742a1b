#pragma once
// Whole-file output that never leaves a partial file behind: the bytes go to a temporary
// file in the target folder, are flushed to disk, and only then renamed over the target.
#include <filesystem>
#include <string>
#include <string_view>

namespace sg::AtomicFile {

/// Writes bytes to path; returns an empty string on success, else a message naming the path.
/// On failure the target is untouched and no temporary file remains.
std::string Write(const std::filesystem::path& path, std::string_view bytes);

}  // namespace sg::AtomicFile
