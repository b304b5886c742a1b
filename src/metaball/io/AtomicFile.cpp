/*
 * Replaces a file in one step: the bytes go to a temporary sibling, which is flushed, closed and
 * only then renamed over the target. A failure on the way removes the sibling and leaves the
 * target's old content in place.
 */
#include "metaball/io/AtomicFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sg::AtomicFile {

Result<void> Write(const std::filesystem::path& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  // A hidden sibling of the target: same folder, so the rename cannot cross file systems.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const fs::path temp = folder / fmt::format(".{}.{}.tmp", path.filename().string(), ::getpid());
  // Takes the error number by value, since removing the file may change errno.
  const auto fail = [&](const char* what, int err) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return Failure{fmt::format("{}: {}: {}", path.string(), what, std::strerror(err))};
  };

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create the output file", errno);
  std::size_t done = 0;
  // write may accept only part of the bytes, so each round resumes at done.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which may overwrite errno.
      const int err = errno;
      ::close(fd);
      return fail("cannot write the output file", err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return fail("cannot write the output file", err);
  }
  if (::close(fd) != 0) return fail("cannot write the output file", errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace the output file", errno);
  return {};
}

}  // namespace sg::AtomicFile
