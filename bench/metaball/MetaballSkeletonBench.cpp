// Skinned builds of one long chain of cells (a helix, one bone per cell, each bone below the
// one before): the bones alone (scene objects, parenting, bind poses) and the whole build with
// its mesh, for 1,000, 10,000 and 100,000 cells. A bone placed below a deep parent must cost the
// same as one below the root, so time per cell stays flat as the chain grows.
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/cells/SkinnedMetaballCell.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using sg::MetaballBuilder;
using sg::SkinnedMetaballCell;
using sg::Vector3;

// A helix of radius 4 rising 1.2 per turn, cells 0.4 apart along it: a chain that stays compact
// enough for the sampling box at any length.
std::shared_ptr<SkinnedMetaballCell> HelixChain(int cells) {
  constexpr float kRadius = 4.0f, kStep = 0.1f, kRise = 1.2f / (2.0f * 3.14159265f);
  std::shared_ptr<SkinnedMetaballCell> root = SkinnedMetaballCell::Create();
  root->radius = 0.5f;
  root->modelPosition = Vector3(kRadius, 0.0f, 0.0f);
  std::shared_ptr<SkinnedMetaballCell> tip = root;
  for (int i = 1; i < cells; ++i) {
    const float a = kStep * static_cast<float>(i);
    tip = tip->AddChild(Vector3(kRadius * std::cos(a), kRise * a, kRadius * std::sin(a)), 0.5f, 0.0f);
  }
  return root;
}

const SkinnedMetaballCell& Chain(int cells) {
  static std::map<int, std::shared_ptr<SkinnedMetaballCell>> chains;
  std::shared_ptr<SkinnedMetaballCell>& chain = chains[cells];
  if (!chain) chain = HelixChain(cells);
  return *chain;
}

// Runs build once per iteration in a fresh world; the world's teardown (deleting every bone) is
// left out of the time.
template <class Build>
void RunInFreshWorlds(benchmark::State& state, const Build& build) {
  const SkinnedMetaballCell& chain = Chain(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<sg::World> world(std::in_place);
    std::optional<sg::World::Scope> scope(std::in_place, *world);
    sg::Transform& root = world->CreateObject("BoneRoot").transform();
    state.ResumeTiming();
    build(chain, root);
    state.PauseTiming();
    scope.reset();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(state.range(0));
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_SkinnedChainBones(benchmark::State& state) {
  RunInFreshWorlds(state, [](const SkinnedMetaballCell& chain, sg::Transform& root) {
    sg::Bounds bounds;
    std::vector<sg::Ref<sg::Transform>> bones;
    std::vector<sg::Matrix4x4> bindPoses;
    std::vector<MetaballBuilder::MetaballPointInfo> points;
    MetaballBuilder::AnalyzeCellClusterWithSkeleton(chain, root, bounds, bones, bindPoses, points);
    benchmark::DoNotOptimize(bindPoses.data());
  });
}

void BM_SkinnedChainBuild(benchmark::State& state) {
  RunInFreshWorlds(state, [](const SkinnedMetaballCell& chain, sg::Transform& root) {
    sg::MetaballBuildDef def;
    def.bAutoGridSize = true;
    def.autoGridQuarity = 0.5f;
    def.threadCount = 1;
    std::shared_ptr<sg::Mesh> mesh;
    std::vector<sg::Ref<sg::Transform>> bones;
    const std::string message = MetaballBuilder::Instance().CreateMeshWithSkeleton(chain, root, def, mesh, bones);
    benchmark::DoNotOptimize(message.data());
    benchmark::DoNotOptimize(mesh.get());
  });
}

}  // namespace

BENCHMARK(BM_SkinnedChainBones)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_SkinnedChainBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);
