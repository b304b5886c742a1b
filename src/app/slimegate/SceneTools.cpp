/*
 * These helpers serve separate stages of a run: the check takes the place of the frame loop,
 * editor commands follow the first frame, and saving comes after the last. Failures arrive as
 * Result values and are turned into an output line plus a return value that the caller maps to the
 * exit code.
 */
#include "app/slimegate/SceneTools.h"

#include <cstdio>

#include "engine/core/EditorCommand.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/BuildListFile.h"
#include "engine/io/SceneFile.h"

namespace sg {

// A list that cannot be read or parsed ends the check at once, while a failing scene is counted
// and the loop goes on. An empty list returns 0.
int CheckScenes(World& world, const AssetLoader& assets) {
  const Result<std::string> list = assets.ReadText(BuildListFile::kAssetPath);
  if (list.HasError()) {
    Debug::LogError(list.GetError());
    return 1;
  }
  const Result<std::vector<BuildListFile::Entry>> entries = BuildListFile::Parse(list.Get());
  if (entries.HasError()) {
    Debug::LogError(entries.GetError());
    return 1;
  }
  int failures = 0;
  for (const BuildListFile::Entry& e : entries.Get()) {
    const Result<std::string> text = assets.ReadText(e.file);
    // A read error and a round-trip error end up in one Result, and text.Get() is reached only
    // when the read succeeded.
    const Result<void> checked =
        text.HasError() ? Result<void>(Failure{text.GetError()}) : SceneFile::CheckRoundTrip(world, text.Get(), e.file);
    if (checked.HasError()) {
      ++failures;
      std::printf("FAILED %s: %s\n", e.name.c_str(), checked.GetError().c_str());
    } else {
      std::printf("ok %s\n", e.name.c_str());
    }
  }
  return failures == 0 ? 0 : 1;
}

// The whole document is built before the path is touched, so a scene that cannot be saved leaves
// an existing file as it was.
bool SaveActiveScene(World& world, const std::string& path) {
  const Result<Json> doc = SceneFile::Save(world, world.activeScene());
  if (doc.HasError()) {
    Debug::LogError("scene '" + world.activeScene().name() + "' cannot be saved: " + doc.GetError());
    return false;
  }
  if (const Result<void> written = AtomicFile::Write(path, SceneFile::ToText(doc.Get())); written.HasError()) {
    Debug::LogError("cannot save the scene: " + written.GetError());
    return false;
  }
  Debug::Log("saved scene '" + world.activeScene().name() + "' to " + path);
  return true;
}

// Nothing is rolled back: if the second of three commands fails, the first keeps its effect and
// the third never runs. An empty list returns true.
bool RunEditorCommands(World& world, const std::vector<std::string>& commands) {
  World::Scope scope(world);
  for (const std::string& command : commands) {
    if (const Result<void> ran = RunEditorCommand(world, command); ran.HasError()) {
      Debug::LogError(ran.GetError());
      return false;
    }
    Debug::Log("ran " + command);
  }
  return true;
}

}  // namespace sg
