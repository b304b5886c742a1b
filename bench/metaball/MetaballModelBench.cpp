// Scene-level metaball work: one sphere stroke with its mesh rebuild on the default grid of a
// sculpted surface (52^3 samples), and one rebuild of a static seed of 20 nodes at grid size
// 0.1 (cell gathering, per-cell objects, sampling and mesh, and the frame whose end deletes the
// previous build's objects).
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/MeshFilter.h"
#include "metaball/model/IncrementalModeling.h"
#include "metaball/model/MetaballNode.h"
#include "metaball/model/StaticMetaballSeed.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace sg;

struct Lcg {
  std::uint32_t state;
  float Next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  }
};

void BM_SphereStrokeAndRebuild52(benchmark::State& state) {
  World world;
  World::Scope scope(world);
  SceneObject& o = world.CreateObject("Surface");
  IncrementalModeling& surface = o.AddComponent<IncrementalModeling>();
  surface.meshFilter = &o.AddComponent<MeshFilter>();
  Transform& brush = world.CreateObject("Brush").transform();
  surface.CreateMesh();
  // A blob to carve and fill: strokes then change a surface that already has a mesh.
  brush.position(Vector3(0.0f));
  surface.AddSphere(brush, 3.0f, 1.0f, 1.0f);
  Lcg rng{7};
  int strokes = 0;
  for (auto _ : state) {
    brush.position(Vector3(rng.Next(-2.5f, 2.5f), rng.Next(-2.5f, 2.5f), rng.Next(-2.5f, 2.5f)));
    surface.AddSphere(brush, 1.0f, (strokes & 1) ? -1.0f : 1.0f, 0.3f);
    // Keeps the recorded history and the undo log from growing without bound.
    if (++strokes % 256 == 0) surface.ClearHistory();
    benchmark::DoNotOptimize(surface.Mesh().get());
  }
  state.counters["samples"] = static_cast<double>(surface.PowerMap().size());
  state.counters["vertices"] = static_cast<double>(surface.Mesh()->vertexCount());
}

void BM_StaticSeedRebuild20Nodes(benchmark::State& state) {
  World world;
  World::Scope scope(world);
  SceneObject& seedObject = world.CreateObject("Seed");
  StaticMetaballSeed& seed = seedObject.AddComponent<StaticMetaballSeed>();
  seed.meshFilter = &seedObject.AddComponent<MeshFilter>();
  SceneObject& bones = world.CreateObject("Bones");
  bones.transform().SetParent(&seedObject.transform());
  SceneObject& root = world.CreateObject("Root");
  root.transform().SetParent(&seedObject.transform());
  seed.boneRoot = &bones.transform();
  seed.sourceRoot = &root.AddComponent<MetaballNode>();
  seed.gridSize = 0.1f;
  Lcg rng{3};
  Transform* parent = &root.transform();
  for (int i = 0; i < 20; ++i) {
    SceneObject& n = world.CreateObject("Node");
    n.transform().SetParent(i % 4 == 0 ? &root.transform() : parent);
    n.transform().position(Vector3(rng.Next(-2, 2), rng.Next(-2, 2), rng.Next(-2, 2)));
    n.AddComponent<MetaballNode>().baseRadius = rng.Next(0.6f, 1.0f);
    parent = &n.transform();
  }
  for (auto _ : state) {
    seed.CreateMesh();
    benchmark::DoNotOptimize(seed.Mesh().get());
    world.Step(1.0f / 60.0f);  // the end of the frame deletes the previous build's objects
  }
  state.counters["vertices"] = static_cast<double>(seed.Mesh()->vertexCount());
}

}  // namespace

BENCHMARK(BM_SphereStrokeAndRebuild52)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_StaticSeedRebuild20Nodes)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
