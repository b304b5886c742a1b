// Frame time of the game itself: the project's level 1 at the phone's 540 x 960, drawn by the
// headless renderer (sky, fog, the light's shadows, the HUD) while the autopilot plays it
// through the pointer. Each iteration is one world frame finished on the GPU; the level
// restarts from the launch scene's choice when it ends, so any number of iterations stays
// in play. The allocations counter is the mean count of operator new calls per frame on the
// game's thread (the GL driver's threads are left out).
#include "engine/core/SettingsStore.h"
#include "engine/core/World.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/BuildListFile.h"
#include "engine/render/GlRenderer.h"
#include "engine/sound/AudioClipLibrary.h"
#include "game/Autopilot.h"
#include "game/GameComponents.h"
#include "support/CountingNew.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <filesystem>
#include <memory>

namespace sg {
namespace {

void BM_Level1Frame540x960(benchmark::State& state) {
  const std::optional<AssetLoader> assets = AssetLoader::Locate();
  if (!assets) {
    state.SkipWithError("no asset folder");
    return;
  }
  World world;
  World::Scope scope(world);
  const std::filesystem::path settingsDir = std::filesystem::temp_directory_path() / "slimegate-bench-level";
  std::filesystem::remove_all(settingsDir);
  SettingsStore settings(settingsDir);
  SettingsStore::Scope settingsScope(settings);
  RegisterLevelSceneTypes(world.componentRegistry());
  if (BuildListFile::Register(world, *assets).HasError()) {
    state.SkipWithError("the build list does not load");
    return;
  }
  world.GetOrAddModule<AudioClipLibrary>(*assets);
  SurfaceOptions o;
  o.width = 540;
  o.height = 960;
  GlRenderer& renderer = world.GetOrAddModule<GlRenderer>(o);
  if (renderer.started().HasError()) {
    state.SkipWithError(renderer.started().GetError().c_str());
    return;
  }
  world.SetInputSource(std::make_unique<Autopilot>(world));
  world.LoadScene("GameScene_1");
  // The first frames load the level and upload its meshes.
  for (int i = 0; i < 10; ++i) world.Step(1.0f / 60.0f);
  glFinish();
  test::tAllocationCount = 0;
  for (auto _ : state) {
    test::tCountAllocations = true;
    world.Step(1.0f / 60.0f);
    test::tCountAllocations = false;
    glFinish();
  }
  state.counters["drawCalls"] = renderer.lastFrame().drawCalls;
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(test::tAllocationCount), benchmark::Counter::kAvgIterations);
  std::filesystem::remove_all(settingsDir);
}
BENCHMARK(BM_Level1Frame540x960)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
