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
#include "game/LevelComponents.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

namespace {
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
}  // namespace

// The compiler sees free() under the replaced delete and takes it for a mismatch with new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (tCounting) ++tAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Every other plain form too, so that no allocation made by one allocator (a sanitizer's, say)
// is ever freed by the other.
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (tCounting) ++tAllocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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
  tAllocations = 0;
  for (auto _ : state) {
    tCounting = true;
    world.Step(1.0f / 60.0f);
    tCounting = false;
    glFinish();
  }
  state.counters["drawCalls"] = renderer.lastFrame().drawCalls;
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(tAllocations), benchmark::Counter::kAvgIterations);
  std::filesystem::remove_all(settingsDir);
}
BENCHMARK(BM_Level1Frame540x960)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
