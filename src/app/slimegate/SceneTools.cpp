/*
 * CheckScenes takes the build list's entries one by one through two stages on the same world: a
 * round trip of the scene text, then a played first frame that is judged by the errors it logs.
 * SaveActiveScene and RunEditorCommands instead work on whatever scene is active when they are
 * called, so a scene has to be loaded beforehand. Both report failure as a logged line plus false.
 */
#include "app/slimegate/SceneTools.h"

#include "engine/io/JsonText.h"

#include <cstdio>

#include "engine/core/EditorCommand.h"
#include "engine/core/EngineContext.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/BuildListFile.h"
#include "engine/io/SceneFile.h"

namespace sg {
namespace {

/// Builds a scene of the build list as the game does and runs its first frame headless; the
/// first error line either logged (with how many more), or none. Lines are not echoed: the
/// check prints its own.
Result<void> PlayFirstFrame(World& world, const std::string& name) {
  constexpr float kFrame = 1.0f / 60.0f;
  LogCapture log;
  EngineContext::Current().reportedOnce.clear();  // each scene says its faults afresh
  // Echo is global state: nothing between here and the matching SetEcho(true) may return early, or
  // later log lines would stay muted.
  Debug::SetEcho(false);
  const bool queued = world.LoadScene(name);
  if (queued) RunHeadless(world, 1, kFrame);
  Debug::SetEcho(true);
  const std::vector<std::string> errors = log.texts(LogLevel::Error);
  if (!errors.empty()) {
    // With three captured errors the message holds the first and "(and 2 more error lines)".
    const std::string more =
        errors.size() > 1 ? " (and " + std::to_string(errors.size() - 1) + " more error lines)" : "";
    return Failure{"in its first frame: " + errors[0] + more};
  }
  // Tested after the log, so that a logged reason wins over this general one. The name comparison
  // catches a load that was queued but left another scene active.
  if (!queued || world.activeScene().name() != name) return Failure{"it did not load"};
  return {};
}

}  // namespace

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
    Result<void> checked =
        text.HasError() ? Result<void>(Failure{text.GetError()}) : SceneFile::CheckRoundTrip(world, text.Get(), e.file);
    // The frame is played only after a clean round trip, which keeps the first failure as the one
    // printed. A failed scene is counted and the loop goes on to the next.
    if (!checked.HasError()) checked = PlayFirstFrame(world, e.name);
    if (checked.HasError()) {
      ++failures;
      std::printf("FAILED %s: %s\n", e.name.c_str(), checked.GetError().c_str());
    } else {
      std::printf("ok %s\n", e.name.c_str());
    }
  }
  return failures == 0 ? 0 : 1;
}

bool SaveActiveScene(World& world, const std::string& path) {
  const Result<Json> doc = SceneFile::Save(world, world.activeScene());
  if (doc.HasError()) {
    Debug::LogError("scene " + JsonText::TextExcerpt(world.activeScene().name()) +
                    " cannot be saved: " + doc.GetError());
    return false;
  }
  // The document is complete before the file is touched, so a scene that cannot be saved leaves an
  // existing file at path alone.
  if (const Result<void> written = AtomicFile::Write(path, SceneFile::ToText(doc.Get())); written.HasError()) {
    Debug::LogError("cannot save the scene: " + written.GetError());
    return false;
  }
  Debug::Log("saved scene " + JsonText::TextExcerpt(world.activeScene().name()) + " to " + path);
  return true;
}

bool RunEditorCommands(World& world, const std::vector<std::string>& commands) {
  World::Scope scope(world);
  for (const std::string& command : commands) {
    if (const Result<void> ran = RunEditorCommand(world, command); ran.HasError()) {
      Debug::LogError(ran.GetError());
      // Commands that ran before the failing one are not undone here.
      return false;
    }
    Debug::Log("ran " + JsonText::TextExcerpt(command));
  }
  return true;
}

}  // namespace sg
