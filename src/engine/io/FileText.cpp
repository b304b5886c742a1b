#include "engine/io/FileText.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace sg::FileText {
namespace {

// The reason a file of this type is not read, or null for a regular file.
const char* NotRegular(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  return S_ISDIR(mode) ? "is a folder, not a file" : "is not a regular file (a device, a pipe or a socket)";
}

}  // namespace

Result<std::string> Read(const std::filesystem::path& path, std::size_t maxBytes) {
  // Only regular files are read: a pipe would block the open or the reads for ever, a device
  // may never end. The type is checked before the open, and again on the opened file in case
  // the name was swapped meanwhile (the open does not wait for a writer).
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Failure{fmt::format("cannot open: {}", std::strerror(errno))};
  if (const char* refused = NotRegular(info.st_mode)) return Failure{refused};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failure{fmt::format("cannot open: {}", std::strerror(errno))};
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    ::close(fd);
    return Failure{fmt::format("cannot read: {}", std::strerror(err))};
  }
  if (const char* refused = NotRegular(info.st_mode)) {
    ::close(fd);
    return Failure{refused};
  }
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return Failure{fmt::format("is larger than {} bytes", maxBytes)};
  }
  // Read one byte past the limit, so that a file that is too large (or endless) is told
  // apart from one that just fits.
  std::string text;
  text.resize(std::min<std::size_t>(maxBytes + 1, 1u << 16));
  std::size_t size = 0;
  for (;;) {
    if (size == text.size()) {
      if (size > maxBytes) break;
      text.resize(std::min(maxBytes + 1, text.size() * 2));
    }
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return Failure{fmt::format("cannot read: {}", std::strerror(err))};
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (size > maxBytes) return Failure{fmt::format("is larger than {} bytes", maxBytes)};
  text.resize(size);
  return text;
}

}  // namespace sg::FileText
