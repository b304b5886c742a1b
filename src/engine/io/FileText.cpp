#include "engine/io/FileText.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace sg::FileText {

Result<std::string> Read(const std::filesystem::path& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{fmt::format("cannot open: {}", std::strerror(errno))};
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Failure{"is a folder, not a file"};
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
