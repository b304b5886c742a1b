#include "app/slimegate/TraceWriter.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/AtomicFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace sg {
namespace {

nlohmann::json ToJson(const Vector3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

// Why a file of this type is no trace file, or null for a regular file.
const char* NotRegular(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  return S_ISDIR(mode) ? "is a folder, not a file" : "is not a regular file (a device, a pipe or a socket)";
}

}  // namespace

TraceWriter::TraceWriter(const std::string& path, std::vector<std::string> watched)
    : _path(path), _watched(std::move(watched)) {
  // Only a regular file, or none yet: a pipe would block the open or the writes, a device
  // would take the lines nowhere. The type is checked before the open and again after it (the
  // open waits for nobody), and the file is emptied only once it is known to be regular.
  const auto refuse = [this](const std::string& reason) {
    _error = fmt::format("{}: cannot write the trace: {}", _path, reason);
  };
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && NotRegular(info.st_mode)) {
    refuse(NotRegular(info.st_mode));
    return;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    refuse(std::strerror(errno));
    return;
  }
  const char* refused = ::fstat(fd, &info) != 0 ? std::strerror(errno) : NotRegular(info.st_mode);
  if (refused == nullptr && ::ftruncate(fd, 0) != 0) refused = std::strerror(errno);
  if (refused != nullptr) {
    ::close(fd);
    refuse(refused);
    return;
  }
  _fd = fd;
}

TraceWriter::~TraceWriter() {
  if (_fd >= 0) ::close(_fd);
}

void TraceWriter::Fail(const char* what, int err) {
  if (_error.empty()) _error = fmt::format("{}: {}: {}", _path, what, std::strerror(err));
}

void TraceWriter::WriteFrame(World& world) {
  nlohmann::json line;
  line["frame"] = world.clock().frameCount;
  line["time"] = world.clock().time;
  line["scene"] = world.activeScene().name();
  nlohmann::json objects = nlohmann::json::object();
  for (const std::string& name : _watched) {
    SceneObject* o = world.Find(name);
    if (o == nullptr) {
      objects[name] = nullptr;
      continue;
    }
    const Transform& t = o->transform();
    objects[name] = {{"position", ToJson(t.position())},
                     {"euler", ToJson(t.eulerAngles())},
                     {"scale", ToJson(t.localScale())},
                     {"active", o->activeSelf()}};
  }
  line["objects"] = std::move(objects);
  nlohmann::json log = nlohmann::json::array();
  for (const LogLine& l : _capture.lines())
    log.push_back({{"level", l.level == LogLevel::Error     ? "error"
                             : l.level == LogLevel::Warning ? "warning"
                                                            : "info"},
                   {"text", l.text}});
  line["log"] = std::move(log);
  _capture.Clear();
  if (_fd < 0 || !_error.empty()) return;
  // A name or log text that is not valid UTF-8 is written with replacement characters.
  _line = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  _line += '\n';
  // Written straight through (no buffer of ours), so that a killed run keeps its last frame.
  if (!AtomicFile::WriteAll(_fd, _line)) Fail("cannot write the trace", errno);
}

Result<void> TraceWriter::Finish() {
  if (_fd >= 0) {
    // A pipe or a terminal cannot be synced (EINVAL); that is not a lost write.
    if (::fsync(_fd) != 0 && errno != EINVAL && errno != EROFS) Fail("cannot write the trace", errno);
    if (::close(_fd) != 0) Fail("cannot write the trace", errno);
    _fd = -1;
  }
  if (!_error.empty()) return Failure{_error};
  return {};
}

}  // namespace sg
