// The slimegate executable: builds the world, registers the component types and the scenes
// of assets/build-list.json, and runs the frame loop headless (fixed frame time) or in real
// time. Editor commands run after the first frame; --save-scene writes the scene at the end.
#include "app/slimegate/ComponentTypes.h"
#include "app/slimegate/Options.h"
#include "app/slimegate/RenderApp.h"
#include "app/slimegate/SceneTools.h"
#include "app/slimegate/TraceWriter.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/Log.h"
#include "engine/core/SettingsStore.h"
#include "engine/core/World.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/BuildListFile.h"
#include "engine/sound/AudioClipLibrary.h"
#include "game/AppInitializer.h"
#include "game/Autopilot.h"

#include <cstdio>
#include <memory>

namespace sg {
namespace {

int Run(const Options& options) {
  World world;
  World::Scope scope(world);
  SettingsStore settings(SettingsStore::ResolveDirectory(options.settingsDir));
  SettingsStore::Scope settingsScope(settings);
  RegisterComponentTypes(world.componentRegistry());
  AppInitializer::Register(world);

  // The scenes come from the asset folder; without one there is nothing to run.
  const std::optional<AssetLoader> assets = AssetLoader::Locate();
  if (!assets) {
    Debug::LogError("no asset folder found: set SLIMEGATE_ASSETS to the folder that holds build-list.json");
    return 1;
  }
  if (const Result<void> registered = BuildListFile::Register(world, *assets); registered.HasError()) {
    Debug::LogError(registered.GetError());
    return 1;
  }
  world.GetOrAddModule<AudioClipLibrary>(*assets);

  if (!options.inputFile.empty()) {
    Result<ScriptedInput> loaded = ScriptedInput::FromFile(options.inputFile);
    if (loaded.HasError()) {
      Debug::LogError(loaded.GetError());
      return 1;
    }
    world.SetInputSource(std::make_unique<ScriptedInput>(std::move(loaded).Get()));
  }
  if (options.autopilot) world.SetInputSource(std::make_unique<Autopilot>(world));

  if (options.listScenes) {
    for (int i = 0; i < world.buildList().count(); ++i) std::printf("%d\t%s\n", i, world.buildList().NameAt(i).c_str());
    return 0;
  }
  if (options.checkScenes) return CheckScenes(world, *assets);
  if (world.buildList().count() == 0) {
    Debug::LogError("the build list names no scene");
    return 1;
  }
  // Without --scene the game opens build index 0.
  if (!(options.scene.empty() ? world.LoadScene(0) : world.LoadScene(options.scene))) return 1;
  const int first = options.scene.empty() ? 0 : world.buildList().IndexOf(options.scene);
  if (!options.commands.empty() && options.frames == 0) {
    Debug::LogError("--command runs after the first frame: give --frames 1 or more");
    return 2;
  }

  std::unique_ptr<TraceWriter> trace;
  if (!options.traceFile.empty()) {
    trace = std::make_unique<TraceWriter>(options.traceFile, options.watch);
    if (!trace->ok()) {
      Debug::LogError(trace->error());
      return 1;
    }
  }
  RenderApp render;
  if (!render.Start(world, options)) return 1;
  // After the first frame: the scene must have loaded (a broken file leaves the start-up
  // scene, and the world has logged why), then the editor commands run.
  bool failed = false;
  bool picturesOk = true;
  auto afterFrame = [&](int frame) {
    if (trace) trace->WriteFrame(world);
    if (frame == 0) failed = world.activeScene().buildIndex() != first || !RunEditorCommands(world, options.commands);
    picturesOk = render.AfterFrame(world) && picturesOk;
  };
  if (options.headless) {
    for (int frame = 0; frame < options.frames && !failed; ++frame)
      RunHeadless(world, 1, options.dt, [&](int) { afterFrame(frame); });
  } else {
    // --frames counts game frames: turns spent minimised are not frames.
    RunRealtime(
        world, [&] { return !failed && render.PumpEvents(world); }, [&](int frame) { afterFrame(frame); },
        options.frames);
  }
  const bool picturesWritten = render.Finish() && picturesOk;
  if (trace) {
    if (const Result<void> closed = trace->Finish(); closed.HasError()) {
      Debug::LogError(closed.GetError());
      failed = true;
    }
  }
  if (failed) return 1;
  if (!options.saveScene.empty() && !SaveActiveScene(world, options.saveScene)) return 1;
  return picturesWritten ? 0 : 1;
}

}  // namespace
}  // namespace sg

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int exitCode = 0;
  auto options = sg::ParseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  return sg::Run(*options);
}
