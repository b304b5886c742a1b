#include "engine/io/AtomicFile.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <chrono>
#include <cstring>

namespace sg::AtomicFile {
namespace {

namespace fs = std::filesystem;

// The file a write to path lands in: links followed (a dangling link names the file it would
// create), so that the rename replaces the target and not the link.
Result<fs::path> ResolveTarget(const fs::path& path) {
  fs::path target = path;
  constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain of links
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec && status.type() != fs::file_type::not_found)
      return Failure{fmt::format("{}: cannot inspect the output file ({})", path.string(), ec.message())};
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular) return target;
    if (status.type() != fs::file_type::symlink)
      return Failure{fmt::format("{}: not a regular file, refusing to replace it", path.string())};
    if (hops == kMaxLinks) return Failure{fmt::format("{}: too many levels of symbolic links", path.string())};
    const fs::path link = fs::read_symlink(target, ec);
    if (ec) return Failure{fmt::format("{}: cannot read the link ({})", path.string(), ec.message())};
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
}

// The process's file creation mask, read without changing it (umask() would, for every
// thread at once); 022 when the kernel does not say.
mode_t CreationMask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
  return 022;
}

// The start of the temporary names of writers of a file named name: ".NAME.tmp.", the name cut
// so that the whole temporary name stays within the longest name a folder takes (255 bytes).
std::string TemporaryPrefix(const std::string& name) {
  constexpr std::size_t kMaxStem = 255 - std::string_view(".").size() - std::string_view(".tmp.XXXXXX").size();
  return "." + name.substr(0, kMaxStem) + ".tmp.";
}

}  // namespace

void SweepStaleTemporaries(const fs::path& path) {
  constexpr auto kStale = std::chrono::minutes(1);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Ours, and the names earlier versions gave ("settings.json.tmp.XXXXXX").
  const std::string name = path.filename().string();
  const std::string prefixes[] = {TemporaryPrefix(name), name + ".tmp."};
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    bool ours = false;
    for (const std::string& p : prefixes) ours = ours || (entry.size() > p.size() && entry.rfind(p, 0) == 0);
    std::error_code statError;
    if (!ours || !it->is_regular_file(statError) || now - it->last_write_time(statError) < kStale || statError)
      continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
    ::close(fd);
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

Result<void> Write(const fs::path& path, std::string_view bytes) {
  const Result<fs::path> resolved = ResolveTarget(path);
  if (resolved.HasError()) return Failure{resolved.GetError()};
  const fs::path& target = resolved.Get();

  // 1. A unique hidden sibling of the target: same folder, so the rename cannot cross file
  //    systems, and two writers of one file never share a temporary.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temp = (folder / (TemporaryPrefix(target.filename().string()) + "XXXXXX")).string();
  const auto fail = [&](const char* what, int err) {
    ::unlink(temp.c_str());
    return Failure{fmt::format("{}: {}: {}", path.string(), what, std::strerror(err))};
  };
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Failure{fmt::format("{}: cannot create the output file: {}", path.string(), std::strerror(errno))};
  // A file replaced keeps its permissions; a new one gets what a plain create would give
  // (mkostemp makes 0600).
  struct stat old {};
  ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 0777) : (0666 & ~CreationMask()));
  ::flock(fd, LOCK_EX);  // held until close: a sweep never removes the file of a live writer

  // 2. Every byte on disk before it replaces anything: write, fsync and close all checked.
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return fail("cannot write the output file", err);
  }
  if (::close(fd) != 0) return fail("cannot write the output file", errno);

  // 3. Swap it in; readers see the old file or the new one, never a mix.
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("cannot replace the output file", errno);

  // 4. Flush the folder so that the rename itself is durable.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool dirSynced = dirFd >= 0 && (::fsync(dirFd) == 0 || errno == EINVAL);  // some file systems cannot
  const int dirErr = errno;
  if (dirFd >= 0) ::close(dirFd);
  if (!dirSynced)
    Debug::LogError(fmt::format("warning: {} was written but its folder could not be flushed ({})", path.string(),
                                std::strerror(dirErr)));
  return {};
}

}  // namespace sg::AtomicFile
