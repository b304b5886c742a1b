#pragma once
// Whole-file output that never leaves a partial file behind: the bytes go to a uniquely named
// temporary file in the target's folder, are flushed to disk, and only then renamed over the
// target; the folder is flushed last so that the rename survives a power loss.
#include "engine/core/Result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace sg::AtomicFile {

/// Writes bytes to path; an error names the path. A symbolic link is written through to the
/// file it points at; an existing target that is not a regular file (a device, a folder) is
/// refused. A file replaced keeps its permission bits; a new one follows the creation mask.
/// On failure the target is untouched and no temporary file remains. A folder that
/// cannot be flushed after the rename is logged as a warning: the new file is in place.
Result<void> Write(const std::filesystem::path& path, std::string_view bytes);

/// Removes the temporaries that writers of path killed mid-way left behind: those older than
/// a minute that no live writer holds locked.
void SweepStaleTemporaries(const std::filesystem::path& path);

/// Writes all of bytes to an open descriptor, retrying short writes; false with errno set.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace sg::AtomicFile
