// Whole metaball builds (sampling, vertices with colours and texture coordinates, triangles)
// of a dragged blob at two grid sizes and of a sparse dungeon, each into a new mesh as a seed
// does (and the 1M blob into one kept mesh), on one thread (argument 1) and on all cores (0). Counters per grid sample: scratch_B, the bytes the builder keeps between builds;
// build_peak_B, the peak of the bytes a build allocates on top (its output mesh included).
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballSampleGrid.h"
#include "MetaballBenchWorkloads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
std::atomic<std::size_t> gAllocations{0};

void* Allocate(std::size_t n) {
  auto* p = static_cast<std::size_t*>(std::malloc(n + 16));
  if (!p) throw std::bad_alloc();
  *p = n;
  gAllocations.fetch_add(1);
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
using sg::bench::MetaballWorkload;

// The benchmark's argument is the thread count (0: all cores).
// keptMesh: rebuilt into one mesh, as a blob dragged every step is (counter allocs: heap
// allocations per build once warm); otherwise into a new mesh each time.
void RunBuild(benchmark::State& state, const MetaballWorkload& w, bool withSkin, bool keptMesh = false) {
  MetaballBuilder builder;
  builder.threadCount(static_cast<int>(state.range(0)));
  const Vector3 center(0.0f);
  const float threshold = sg::bench::kThreshold;
  const Vector3 &uDir = sg::bench::kUDir, &vDir = sg::bench::kVDir, &uvOffset = sg::bench::kUvOffset;
  const std::int64_t samples = sg::MetaballSampleGrid::Layout(center, w.extent, w.cellSize).SampleCount();
  std::size_t vertices = 0, indices = 0;
  sg::Mesh kept;
  for (int warm = 0; warm < 2; ++warm)
    builder.BuildMetaballMesh(kept, center, w.extent, w.cellSize, w.points, threshold, false, uDir, vDir, uvOffset,
                              withSkin, true);
  const std::size_t before = gLive.load();
  gPeak = before;
  const std::size_t allocationsBefore = gAllocations.load();
  for (auto _ : state) {
    sg::Mesh fresh;
    sg::Mesh& mesh = keptMesh ? kept : fresh;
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
  if (keptMesh)
    state.counters["allocs"] = static_cast<double>(gAllocations.load() - allocationsBefore) /
                               static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_Blob125k(benchmark::State& state) { RunBuild(state, sg::bench::Blob125k(), false); }
void BM_Blob1M(benchmark::State& state) { RunBuild(state, sg::bench::Blob1M(), false); }
// The blob with two-bone weights.
void BM_Blob1MSkinned(benchmark::State& state) { RunBuild(state, sg::bench::Blob1M(), true); }
// The 1M blob rebuilt into the same mesh every time.
void BM_Blob1MKeptMesh(benchmark::State& state) { RunBuild(state, sg::bench::Blob1M(), false, true); }
void BM_Dungeon1M(benchmark::State& state) { RunBuild(state, sg::bench::Dungeon1M(), false); }
void BM_Blob8M(benchmark::State& state) { RunBuild(state, sg::bench::Blob8M(), false); }

}  // namespace

BENCHMARK(BM_Blob125k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Blob1M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Blob1MSkinned)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Blob1MKeptMesh)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Dungeon1M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(10)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Blob8M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

BENCHMARK_MAIN();
