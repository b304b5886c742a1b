// Side by side on the same grids: our whole metaball build (sampling, vertices with normals,
// colours and texture coordinates, triangles) and VTK's flying edges extracting the same
// surface alone (with normals) from a grid already sampled with our own field values. The
// argument is the thread count of both (0: all cores); VTK runs in a task arena of that many
// threads. BM_Ratio_* alternates blocks of the two and reports their medians and ours / VTK
// (counter "ratio"), so one run gives both ratios:
//   bench_metaball_vtk --benchmark_filter=Ratio
// malloc's thresholds are fixed for the whole run: left sliding, they move with our builds' heap
// history, and with them how often VTK's output arrays come fresh from the kernel (by up to half
// of VTK's time on the small grid).
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballSampleGrid.h"
#include "MetaballBenchWorkloads.h"
#include "VtkThreads.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vtkFlyingEdges3D.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

const bool kMallocThresholdsFixed = [] {
  return mallopt(M_MMAP_THRESHOLD, 64 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 256 << 20) == 1;
}();

using sg::MetaballSampleGrid;
using sg::Vector3;
using sg::bench::MetaballWorkload;

int ThreadsOf(const benchmark::State& state) {
  const int asked = static_cast<int>(state.range(0));
  return asked > 0 ? asked : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The grid's samples as the builder sums them (nudged powers), in an image of the same layout.
void SampleInto(const MetaballWorkload& w, vtkImageData& image) {
  const MetaballSampleGrid grid = MetaballSampleGrid::Layout(Vector3(0.0f), w.extent, w.cellSize);
  image.SetDimensions(grid.n[0], grid.n[1], grid.n[2]);
  image.SetSpacing(w.cellSize, w.cellSize, w.cellSize);
  image.SetOrigin(grid.Coordinate(0, 0), grid.Coordinate(1, 0), grid.Coordinate(2, 0));
  vtkNew<vtkFloatArray> power;
  power->SetName("power");
  power->SetNumberOfTuples(grid.SampleCount());
  sg::MetaballFieldSlices field;
  field.Begin(grid, w.points, sg::bench::kThreshold, {});
  const std::size_t slice = static_cast<std::size_t>(grid.n[0]) * static_cast<std::size_t>(grid.n[1]);
  float* to = power->GetPointer(0);
  for (int z = 0; z < grid.n[2]; ++z) {
    field.ComputeSlice(z);
    std::copy_n(field.Power(z), slice, to + slice * static_cast<std::size_t>(z));
  }
  image.GetPointData()->SetScalars(power);
}

void RunOurs(benchmark::State& state, const MetaballWorkload& w) {
  sg::MetaballBuilder builder;
  builder.threadCount(ThreadsOf(state));
  sg::Mesh mesh;
  for (auto _ : state) {
    builder.BuildMetaballMesh(mesh, Vector3(0.0f), w.extent, w.cellSize, w.points, sg::bench::kThreshold, false,
                              sg::bench::kUDir, sg::bench::kVDir, sg::bench::kUvOffset, false, true);
    benchmark::DoNotOptimize(mesh.vertices().data());
  }
  state.counters["vertices"] = static_cast<double>(mesh.vertexCount());
  state.counters["triangles"] = static_cast<double>(mesh.triangles().size() / 3);
}

// A flying-edges filter over our sampled grid of a workload.
struct FlyingEdges {
  vtkNew<vtkImageData> image;
  vtkNew<vtkFlyingEdges3D> extract;

  explicit FlyingEdges(const MetaballWorkload& w) {
    SampleInto(w, *image);
    extract->SetInputData(image);
    extract->SetValue(0, sg::bench::kThreshold);
    extract->ComputeNormalsOn();
    extract->ComputeGradientsOff();
    extract->ComputeScalarsOff();
  }
  void Run() {
    extract->Modified();
    extract->Update();
    benchmark::DoNotOptimize(extract->GetOutput()->GetNumberOfPoints());
  }
  void Count(benchmark::State& state) {
    state.counters["vertices"] = static_cast<double>(extract->GetOutput()->GetNumberOfPoints());
    state.counters["triangles"] = static_cast<double>(extract->GetOutput()->GetNumberOfCells());
    state.SetLabel(std::string(sg::bench::VtkBackend()) + (kMallocThresholdsFixed ? "" : ", malloc thresholds left sliding"));
  }
};

void RunFlyingEdges(benchmark::State& state, const MetaballWorkload& w) {
  FlyingEdges fe(w);
  sg::bench::WithVtkThreads(ThreadsOf(state), [&] {
    for (auto _ : state) fe.Run();
  });
  fe.Count(state);
}

double Median(std::vector<double>& v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Blocks of our builds and of VTK's extractions in turn (the same load on the machine for both;
// blocks, since the workers one leaves spinning would slow down or speed up the other's next
// run); an iteration is one block of each.
void RunRatio(benchmark::State& state, const MetaballWorkload& w) {
  using Clock = std::chrono::steady_clock;
  constexpr int kBlock = 5;
  FlyingEdges fe(w);
  sg::MetaballBuilder builder;
  builder.threadCount(ThreadsOf(state));
  sg::Mesh mesh;
  std::vector<double> ours, vtk;
  auto timed = [](std::vector<double>& into, auto&& run) {
    for (int i = 0; i < kBlock; ++i) {
      const Clock::time_point t0 = Clock::now();
      run();
      into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
  };
  sg::bench::WithVtkThreads(ThreadsOf(state), [&] {
    for (auto _ : state) {
      timed(ours, [&] {
        builder.BuildMetaballMesh(mesh, Vector3(0.0f), w.extent, w.cellSize, w.points, sg::bench::kThreshold, false,
                                  sg::bench::kUDir, sg::bench::kVDir, sg::bench::kUvOffset, false, true);
        benchmark::DoNotOptimize(mesh.vertices().data());
      });
      timed(vtk, [&] { fe.Run(); });
    }
  });
  const double oursMs = Median(ours), vtkMs = Median(vtk);
  state.counters["ours_ms"] = oursMs;
  state.counters["vtk_ms"] = vtkMs;
  state.counters["ratio"] = vtkMs > 0.0 ? oursMs / vtkMs : 0.0;
  fe.Count(state);
}

void BM_Ours_Blob125k(benchmark::State& state) { RunOurs(state, sg::bench::Blob125k()); }
void BM_FlyingEdges_Blob125k(benchmark::State& state) { RunFlyingEdges(state, sg::bench::Blob125k()); }
void BM_Ours_Blob1M(benchmark::State& state) { RunOurs(state, sg::bench::Blob1M()); }
void BM_FlyingEdges_Blob1M(benchmark::State& state) { RunFlyingEdges(state, sg::bench::Blob1M()); }
void BM_Ours_Dungeon1M(benchmark::State& state) { RunOurs(state, sg::bench::Dungeon1M()); }
void BM_FlyingEdges_Dungeon1M(benchmark::State& state) { RunFlyingEdges(state, sg::bench::Dungeon1M()); }
void BM_Ours_Blob8M(benchmark::State& state) { RunOurs(state, sg::bench::Blob8M()); }
void BM_FlyingEdges_Blob8M(benchmark::State& state) { RunFlyingEdges(state, sg::bench::Blob8M()); }
void BM_Ratio_Blob125k(benchmark::State& state) { RunRatio(state, sg::bench::Blob125k()); }
void BM_Ratio_Blob1M(benchmark::State& state) { RunRatio(state, sg::bench::Blob1M()); }
void BM_Ratio_Dungeon1M(benchmark::State& state) { RunRatio(state, sg::bench::Dungeon1M()); }
void BM_Ratio_Blob8M(benchmark::State& state) { RunRatio(state, sg::bench::Blob8M()); }

}  // namespace

#define SG_SIDE_BY_SIDE(name, reps)                                                                             \
  BENCHMARK(BM_Ours_##name)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(reps)->DisplayAggregatesOnly(true); \
  BENCHMARK(BM_FlyingEdges_##name)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(reps)->DisplayAggregatesOnly(true)

SG_SIDE_BY_SIDE(Blob125k, 10);
SG_SIDE_BY_SIDE(Blob1M, 10);
SG_SIDE_BY_SIDE(Dungeon1M, 10);
SG_SIDE_BY_SIDE(Blob8M, 5);
BENCHMARK(BM_Ratio_Blob125k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_Blob1M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_Dungeon1M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_Blob8M)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
