// Whole metaball builds (sampling, vertices with colours and texture coordinates, triangles)
// of a dragged blob at two grid sizes and of a sparse dungeon, each into a new mesh as a seed
// does, on one thread (argument 1) and on all cores (0). Counters per grid sample: scratch_B, the bytes the builder keeps between builds;
// build_peak_B, the peak of the bytes a build allocates on top (its output mesh included).
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballSampleGrid.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Heap accounting for the peak counter: every allocation carries its size in front. Atomic,
// since builds on several cores allocate on worker threads.
std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};

void* Allocate(std::size_t n) {
  auto* p = static_cast<std::size_t*>(std::malloc(n + 16));
  if (!p) throw std::bad_alloc();
  *p = n;
  const std::size_t live = gLive.fetch_add(n) + n;
  std::size_t peak = gPeak.load();
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
  return reinterpret_cast<char*>(p) + 16;
}

void Free(void* q) {
  if (!q) return;
  auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - 16);
  gLive.fetch_sub(*p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }

namespace {

using sg::MetaballBuilder;
using sg::Vector3;

struct Workload {
  Vector3 extent;
  float cellSize;
  std::vector<MetaballBuilder::MetaballPointInfo> points;
};

// A fixed pseudo-random sequence, the same with every standard library.
struct Lcg {
  std::uint32_t state;
  float Next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  }
};

Workload MakeWorkload(int count, float radius, float halfBox, float cellSize, std::uint32_t seed) {
  Workload w{Vector3(halfBox), cellSize, {}};
  Lcg rng{seed};
  const float spread = halfBox - 0.5f * radius;
  for (int i = 0; i < count; ++i) {
    MetaballBuilder::MetaballPointInfo p;
    p.center = Vector3(rng.Next(-spread, spread), rng.Next(-spread, spread), rng.Next(-spread, spread));
    p.radius = radius;
    p.density = 1.0f;
    p.baseColor = Vector3(rng.Next(0, 1), rng.Next(0, 1), rng.Next(0, 1));
    w.points.push_back(p);
  }
  return w;
}

// The benchmark's argument is the thread count (0: all cores).
void RunBuild(benchmark::State& state, const Workload& w, bool withSkin) {
  MetaballBuilder builder;
  builder.threadCount(static_cast<int>(state.range(0)));
  const Vector3 center(0.0f);
  const float threshold = 0.15f;
  const Vector3 uDir(0.25f, 0, 0), vDir(0, 0.25f, 0), uvOffset(0.5f, 0.5f, 0.5f);
  const std::int64_t samples = sg::MetaballSampleGrid::Layout(center, w.extent, w.cellSize).SampleCount();
  std::size_t vertices = 0, indices = 0;
  {
    sg::Mesh warm;
    builder.BuildMetaballMesh(warm, center, w.extent, w.cellSize, w.points, threshold, false, uDir, vDir, uvOffset,
                              withSkin, true);
  }
  const std::size_t before = gLive.load();
  gPeak = before;
  for (auto _ : state) {
    sg::Mesh mesh;
    builder.BuildMetaballMesh(mesh, center, w.extent, w.cellSize, w.points, threshold, false, uDir, vDir, uvOffset,
                              withSkin, true);
    vertices = mesh.vertices().size();
    indices = mesh.triangles().size();
    benchmark::DoNotOptimize(mesh.vertices().data());
  }
  const double n = static_cast<double>(samples);
  state.counters["samples"] = n;
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["triangles"] = static_cast<double>(indices / 3);
  state.counters["scratch_B"] = static_cast<double>(builder.ScratchByteCount()) / n;
  state.counters["build_peak_B"] = static_cast<double>(gPeak - before) / n;
}

// 20 points of radius 1 in a 4-unit box: 50^3 = 125,000 samples.
void BM_Blob125k(benchmark::State& state) {
  static const Workload w = MakeWorkload(20, 1.0f, 2.0f, 0.0834f, 1);
  RunBuild(state, w, false);
}
// The same blob at 100^3 = 1,000,000 samples.
void BM_Blob1M(benchmark::State& state) {
  static const Workload w = MakeWorkload(20, 1.0f, 2.0f, 0.0409f, 1);
  RunBuild(state, w, false);
}
// The blob with two-bone weights.
void BM_Blob1MSkinned(benchmark::State& state) {
  static const Workload w = MakeWorkload(20, 1.0f, 2.0f, 0.0409f, 1);
  RunBuild(state, w, true);
}
// 200 points of radius 2 in a 40-unit box: 100^3 samples, mostly empty.
void BM_Dungeon1M(benchmark::State& state) {
  static const Workload w = MakeWorkload(200, 2.0f, 20.0f, 0.409f, 2);
  RunBuild(state, w, false);
}
// The blob at 200^3 = 8,000,000 samples (a big export; over the default cell limit).
void BM_Blob8M(benchmark::State& state) {
  static const Workload w = MakeWorkload(20, 1.0f, 2.0f, 0.02015f, 1);
  RunBuild(state, w, false);
}

}  // namespace

BENCHMARK(BM_Blob125k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Blob1M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Blob1MSkinned)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Dungeon1M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Blob8M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

BENCHMARK_MAIN();
