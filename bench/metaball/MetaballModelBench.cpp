// Scene-level metaball work: one sphere stroke with its mesh rebuild on the default grid of a
// sculpted surface (52^3 samples) and on a finer one (100^3), and one rebuild of a static seed of 20 nodes at grid size
// 0.1 (cell gathering, per-cell objects, sampling and mesh, and the frame whose end deletes the
// previous build's objects).
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/MeshFilter.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/model/IncrementalModeling.h"
#include "metaball/model/MetaballNode.h"
#include "metaball/model/StaticMetaballSeed.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace sg;

struct Lcg {
  std::uint32_t state;
  float Next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  }
};

// Strokes of radius 1 on a surface whose grid has gridSize spacing over the default box.
// The benchmark's argument is the builder's thread count (0: all cores).
void RunStrokes(benchmark::State& state, float gridSize) {
  MetaballBuilder::Instance().threadCount(static_cast<int>(state.range(0)));
  World world;
  World::Scope scope(world);
  SceneObject& o = world.CreateObject("Surface");
  IncrementalModeling& surface = o.AddComponent<IncrementalModeling>();
  surface.meshFilter = &o.AddComponent<MeshFilter>();
  surface.gridSize = gridSize;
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
  MetaballBuilder::Instance().threadCount(0);
}

// For comparison with the strokes' updates: a whole extraction of the 100^3 surface's map.
void BM_SurfaceWholeExtraction1M(benchmark::State& state) {
  World world;
  World::Scope scope(world);
  SceneObject& o = world.CreateObject("Surface");
  IncrementalModeling& surface = o.AddComponent<IncrementalModeling>();
  surface.meshFilter = &o.AddComponent<MeshFilter>();
  surface.gridSize = 0.103f;
  Transform& brush = world.CreateObject("Brush").transform();
  surface.CreateMesh();
  surface.AddSphere(brush, 3.0f, 1.0f, 1.0f);
  MetaballBuilder builder;
  builder.threadCount(static_cast<int>(state.range(0)));
  std::vector<float> power(surface.PowerMap().begin(), surface.PowerMap().end());
  for (auto _ : state) {
    const auto mesh = builder.CreateImplicitSurfaceMesh(surface.CountX(), surface.CountY(), surface.CountZ(),
                                                        surface.PositionMap(), power, false, surface.powerThreshold,
                                                        Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.0f));
    benchmark::DoNotOptimize(mesh.get());
  }
}

void BM_SphereStrokeAndRebuild52(benchmark::State& state) { RunStrokes(state, 0.2f); }
// 100^3 samples.
void BM_SphereStrokeAndRebuild1M(benchmark::State& state) { RunStrokes(state, 0.103f); }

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

BENCHMARK(BM_SphereStrokeAndRebuild52)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_SurfaceWholeExtraction1M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_SphereStrokeAndRebuild1M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_StaticSeedRebuild20Nodes)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
