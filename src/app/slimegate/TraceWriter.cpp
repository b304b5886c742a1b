#include "app/slimegate/TraceWriter.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

namespace sg {
namespace {

nlohmann::json ToJson(const Vector3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

}  // namespace

TraceWriter::TraceWriter(const std::string& path, std::vector<std::string> watched)
    : _out(path, std::ios::trunc), _watched(std::move(watched)) {}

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
  _out << line.dump() << '\n';
  _out.flush();
}

}  // namespace sg
