#include "app/slimegate/TraceWriter.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/AtomicFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace sg {
namespace {

nlohmann::json ToJson(const Vector3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

}  // namespace

TraceWriter::TraceWriter(const std::string& path, std::vector<std::string> watched)
    : _path(path),
      _fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)),
      _watched(std::move(watched)) {}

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
    log.push_back({{"level", l.level == LogLevel::Error ? "error" : "info"}, {"text", l.text}});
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
