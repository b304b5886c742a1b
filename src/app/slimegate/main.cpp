// The slimegate executable: builds the world, registers the scenes, and runs the frame loop
// headless (fixed frame time) or in real time.
#include "app/slimegate/Options.h"
#include "app/slimegate/RenderApp.h"
#include "app/slimegate/RenderTestScene.h"
#include "app/slimegate/TraceWriter.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/Log.h"
#include "engine/core/SettingsStore.h"
#include "engine/core/World.h"
#include "engine/input/ScriptedInput.h"

#include <cstdio>
#include <memory>

namespace sg {
namespace {

void RegisterScenes(BuildList& list) {
  // The renderer's test scene opens first until the game's launch scene takes index 0.
  list.Add(kRenderTestSceneName, BuildRenderTestScene);
  list.Add("Empty", [](World&, Scene&) -> std::optional<std::string> { return std::nullopt; });
}

int Run(const Options& options) {
  World world;
  World::Scope scope(world);
  SettingsStore settings(SettingsStore::ResolveDirectory(options.settingsDir));
  SettingsStore::Scope settingsScope(settings);
  RegisterScenes(world.buildList());

  if (!options.inputFile.empty()) {
    auto loaded = ScriptedInput::FromFile(options.inputFile);
    if (!loaded) {
      Debug::LogError(loaded.error);
      return 1;
    }
    world.SetInputSource(std::make_unique<ScriptedInput>(std::move(*loaded.input)));
  }

  if (options.listScenes) {
    for (int i = 0; i < world.buildList().count(); ++i) std::printf("%d\t%s\n", i, world.buildList().NameAt(i).c_str());
    return 0;
  }
  const bool loaded = options.scene.empty() ? world.LoadScene(0) : world.LoadScene(options.scene);
  if (!loaded) return 1;

  std::unique_ptr<TraceWriter> trace;
  if (!options.traceFile.empty()) {
    trace = std::make_unique<TraceWriter>(options.traceFile, options.watch);
    if (!trace->ok()) {
      Debug::LogError("cannot write the trace file " + options.traceFile);
      return 1;
    }
  }
  RenderApp render;
  if (!render.Start(world, options)) return 1;
  bool picturesOk = true;
  auto afterFrame = [&](int) {
    if (trace) trace->WriteFrame(world);
    picturesOk = render.AfterFrame(world) && picturesOk;
  };
  if (options.headless) {
    RunHeadless(world, options.frames, options.dt, afterFrame);
  } else {
    int left = options.frames;
    RunRealtime(world, [&] { return render.PumpEvents(world) && (left < 0 || left-- > 0); }, afterFrame);
  }
  return render.Finish() && picturesOk ? 0 : 1;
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
