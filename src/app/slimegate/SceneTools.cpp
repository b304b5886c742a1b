#include "app/slimegate/SceneTools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/EditorCommand.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/BuildListFile.h"
#include "engine/io/SceneFile.h"

namespace sg {

int CheckScenes(World& world, const AssetLoader& assets) {
  std::string error;
  std::optional<std::string> list = assets.ReadText(BuildListFile::kAssetPath, error);
  std::vector<BuildListFile::Entry> entries;
  if (list) {
    if (auto failed = BuildListFile::Parse(*list, entries)) error = *failed;
  }
  if (!error.empty()) {
    Debug::LogError(error);
    return 1;
  }
  int failures = 0;
  for (const BuildListFile::Entry& e : entries) {
    std::optional<std::string> text = assets.ReadText(e.file, error);
    std::optional<std::string> failed = text ? SceneFile::CheckRoundTrip(world, *text, e.file) : error;
    if (failed) {
      ++failures;
      std::printf("FAILED %s: %s\n", e.name.c_str(), failed->c_str());
    } else {
      std::printf("ok %s\n", e.name.c_str());
    }
  }
  return failures == 0 ? 0 : 1;
}

bool SaveActiveScene(World& world, const std::string& path) {
  std::string error;
  std::optional<Json> doc = SceneFile::Save(world, world.activeScene(), error);
  if (!doc) {
    Debug::LogError("scene '" + world.activeScene().name() + "' cannot be saved: " + error);
    return false;
  }
  // Write beside the target, then rename: a failed write never leaves half a scene file.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << SceneFile::ToText(*doc);
    if (!out.flush()) {
      Debug::LogError("cannot write " + temp);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    Debug::LogError("cannot write " + path + ": " + ec.message());
    return false;
  }
  Debug::Log("saved scene '" + world.activeScene().name() + "' to " + path);
  return true;
}

bool RunEditorCommands(World& world, const std::vector<std::string>& commands) {
  World::Scope scope(world);
  for (const std::string& command : commands) {
    if (std::optional<std::string> error = RunEditorCommand(world, command)) {
      Debug::LogError(*error);
      return false;
    }
    Debug::Log("ran " + command);
  }
  return true;
}

}  // namespace sg
