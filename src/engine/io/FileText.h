#pragma once
// Reading a whole input file into memory, bounded: a file the programs read is never allowed
// to grow memory without limit, and only regular files are read (a pipe would block for ever,
// a device like /dev/zero has no end).
#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace sg::FileText {

/// Largest input file read, in bytes (64 MiB).
inline constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

/// The bytes of the regular file at path (links followed), or the reason it cannot be read,
/// without the path ("cannot open: No such file or directory", "is a folder, not a file",
/// "is not a regular file (a device, a pipe or a socket)", "is larger than 67108864 bytes").
/// A file that is not regular is refused without being opened for reading.
Result<std::string> Read(const std::filesystem::path& path, std::size_t maxBytes = kMaxBytes);

}  // namespace sg::FileText
