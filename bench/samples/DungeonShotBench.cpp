// One shot in each sample dungeon, as the player fires it: the ray through the screen centre,
// the dungeon search and the edit, then the collider brought up to date (the refit or
// rebuild the next query would make; a changed triangle count rebuilds Bullet's tree, which
// is most of the cost). Growing: a node of radius 2 added to the blob of 40 nodes, rebuilt.
// Sculpting: a sphere stroke on the 50k-sample grid and its mesh rebuilt. Between iterations
// (untimed) the edit is taken back, so every shot meets the same scene.
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/BuildListFile.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/sound/AudioClipLibrary.h"
#include "metaball/model/IncrementalModeling.h"
#include "metaball/model/MetaballComponents.h"
#include "metaball/model/MetaballNode.h"
#include "metaball/model/StaticMetaballSeed.h"
#include "samples/DungeonControl.h"
#include "samples/FPControl2.h"
#include "samples/SampleComponents.h"
#include "samples/SurfaceCollider.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace sg;

/// Loads a sample scene from the project's assets and runs its first frame.
bool OpenScene(World& world, const char* name) {
  ComponentRegistry& r = world.componentRegistry();
  RegisterEngineCoreComponents(r);
  RegisterPhysicsComponents(r);
  RegisterMetaballComponents(r);
  RegisterSampleComponents(r);
  const std::optional<AssetLoader> assets = AssetLoader::Locate();
  if (!assets || BuildListFile::Register(world, *assets).HasError()) return false;
  world.GetOrAddModule<AudioClipLibrary>(*assets);
  if (!world.LoadScene(name)) return false;
  world.Step(1.0f / 60.0f);
  return true;
}

/// Destroys the spawned copies of an effect (they would remove themselves later).
void ClearEffects(World& world, const std::string& name) {
  std::vector<SceneObject*> copies;
  for (const auto& o : world.activeScene().objects())
    if (o->name == name && o->IsAlive()) copies.push_back(o.get());
  for (SceneObject* o : copies) Object::DestroyImmediate(o);
}

template <class T>
T* Find(World& world) {
  for (const auto& o : world.activeScene().objects())
    if (T* c = o->GetComponent<T>()) return c;
  return nullptr;
}

void BM_GrowingShot(benchmark::State& state) {
  World world;
  World::Scope scope(world);
  if (!OpenScene(world, "GrowingDungeon")) {
    state.SkipWithError("GrowingDungeon does not load");
    return;
  }
  FPControl* player = Find<FPControl>(world);
  StaticMetaballSeed* seed = Find<DungeonControl>(world)->metaball.get();
  Transform& root = seed->sourceRoot->transform();
  const int nodes = root.childCount();
  for (auto _ : state) {
    player->Shoot();
    Physics::SyncTransforms();
    state.PauseTiming();
    if (root.childCount() != nodes + 1) {
      state.SkipWithError("the shot did not add a node");
      break;
    }
    Object::DestroyImmediate(&root.GetChild(root.childCount() - 1)->gameObject());
    seed->CreateMesh();
    GiveMeshToCollider(*seed);
    ClearEffects(world, "HitSpark");
    world.Step(1.0f / 60.0f);  // the end of the frame removes the previous build's cell objects
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(nodes + 1);
  state.counters["vertices"] = static_cast<double>(seed->Mesh()->vertexCount());
}

void BM_SculptingShot(benchmark::State& state) {
  World world;
  World::Scope scope(world);
  if (!OpenScene(world, "SculptedDungeon")) {
    state.SkipWithError("SculptedDungeon does not load");
    return;
  }
  FPControl2* player = Find<FPControl2>(world);
  IncrementalModeling* surface = Find<IncrementalModeling>(world);
  const int strokes = surface->UndoCount();
  for (auto _ : state) {
    player->Shoot();
    Physics::SyncTransforms();
    state.PauseTiming();
    if (surface->UndoCount() != strokes + 1) {
      state.SkipWithError("the shot did not draw a stroke");
      break;
    }
    surface->Undo();
    GiveMeshToCollider(*surface);  // as the undo key does
    ClearEffects(world, "HitSpark");
    world.Step(1.0f / 60.0f);
    state.ResumeTiming();
  }
  state.counters["samples"] = static_cast<double>(surface->PowerMap().size());
  state.counters["vertices"] = static_cast<double>(surface->Mesh()->vertexCount());
}

}  // namespace

BENCHMARK(BM_GrowingShot)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SculptingShot)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
