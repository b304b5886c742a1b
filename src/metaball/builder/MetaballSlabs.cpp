#include "metaball/builder/MetaballSlabs.h"

#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballWait.h"

#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace sg::MetaballSlabs {

namespace {

// Below these a build stays serial: a slab re-samples up to three slices of its neighbours,
// and starting the tasks costs about as much as a small grid's build.
constexpr std::int64_t kMinParallelSamples = 48 * 48 * 48;
constexpr int kMinSlabSlices = 8;

// Vertices below which a join copies on the calling thread: waking the workers costs more.
constexpr size_t kMinParallelJoinVertices = 32768;

// Slabs of a cell build per thread, and the fewest slices per slab. On grids with fewer than
// kThinSlabSlices slices a thread, slabs cost little to start and more of them even out late or
// slow threads; on thicker grids more slabs than threads measured slower (each slab's slices
// and buffers come from memory again).
constexpr int kCellSlabsPerThread = 1, kMinCellSlabSlices = 3;
constexpr int kThinSlabSlices = 4, kThinSlabsPerThread = 2, kMinThinSlabSlices = 2;
// Work of a vertex and of scanning a slice's sample, in samples summed for one point.
constexpr double kVertexWork = 64.0;
constexpr double kSliceSampleWork = 0.35;
// How far one build's sweep times may move a slice's work factor (before the square root that
// halves the step), and the range of the factors.
constexpr double kLeastLearnedStep = 0.25, kMostLearnedStep = 4.0;
constexpr double kLeastLearnedScale = 0.1, kMostLearnedScale = 10.0;
// Slices per slab below which sweep times teach nothing.
constexpr size_t kMinLearningSlabSlices = 5;

template <class T>
void CopyPart(const std::vector<T>& from, size_t count, std::vector<T>& to, size_t at) {
  std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(count),
            to.begin() + static_cast<std::ptrdiff_t>(at));
}

// A slab's triangles into its part of a list of entries, offset by the vertices below it.
void CopyTriangles(const MetaballSlab& slab, size_t entries, bool bReverse, std::uint32_t* out) {
  const std::uint32_t offset = static_cast<std::uint32_t>(slab.firstVertex);
  const std::uint32_t* from = slab.sweep.triangles.data();
  const size_t count = slab.triangleEntries, first = slab.firstEntry;
  if (bReverse) {
    for (size_t i = 0; i < count; ++i) out[entries - 1 - (first + i)] = from[i] + offset;
  } else {
    for (size_t i = 0; i < count; ++i) out[first + i] = from[i] + offset;
  }
}

// A slab's part of the joined lists can stay from the last join when the slab was not swept
// again (so its lists are the same) and the vertices below it did not change in number.
bool KeepsVertices(const MetaballSlab& slab, bool bKept) {
  return bKept && !slab.swept && slab.joinedVertex == slab.firstVertex;
}

// The slabs' triangles in order, each index offset by the vertices below its slab; the whole
// list reversed for an inside-out surface. Parts that stay (see KeepsVertices; reversed, they
// stay only when the whole list keeps its length) are not written again.
void JoinTriangles(const std::vector<MetaballSlab>& slabs, size_t entries, bool bReverse, bool bKept,
                   std::vector<std::uint32_t>& to) {
  const bool sameLength = to.size() == entries;
  to.resize(entries);
  if (entries == 0) return;
  std::uint32_t* out = to.data();
  for (size_t k = 0; k < slabs.size(); ++k) {
    const MetaballSlab& slab = slabs[k];
    if (KeepsVertices(slab, bKept) && slab.joinedEntry == slab.firstEntry && (sameLength || !bReverse)) continue;
    CopyTriangles(slab, entries, bReverse, out);
  }
}

void ClearLists(MetaballSweepOutput& out) {
  out.positions.clear();
  out.uvs.clear();
  out.normals.clear();
  out.colors.clear();
  out.weights.clear();
  out.triangles.clear();
}

void Unjoin(std::vector<MetaballSlab>& slabs) {
  for (MetaballSlab& slab : slabs) {
    slab.swept = false;
    slab.joinedVertex = slab.joinedEntry = MetaballSlab::kNotJoined;
  }
}

// Lays out the joined lists of a cell build's swept slabs and decides how they join (see
// MetaballCellJoin::Way); for a copy in the loop, sizes out's lists (they shrink or keep
// their size: a growing list is left to Splice).
void PlanJoin(std::vector<MetaballSlab>& slabs, const MetaballMeshOptions& options, MetaballCellJoin& join,
              MetaballSweepOutput& out) {
  const bool withColor = options.withColor, withSkin = options.withSkin;
  size_t vertices = 0, allEntries = 0;
  int invalid = 0;
  for (size_t k = 0; k < slabs.size(); ++k) {
    MetaballSlab& slab = slabs[k];
    // The vertices a slab numbered past its own are the next slab's first slice, all made.
    if (slab.numbered != (k + 1 < slabs.size() ? slabs[k + 1].firstSlice : 0)) {
      Unjoin(slabs);
      ClearLists(out);
      join.way = MetaballCellJoin::Way::kRefused;
      return;
    }
    slab.firstVertex = vertices;
    slab.firstEntry = allEntries;
    vertices += static_cast<size_t>(slab.owned);
    allEntries += slab.triangleEntries;
    invalid += slab.invalidWeights;
  }
  // A single sweep keeps no triangles for fewer than four vertices.
  const size_t entries = vertices < 4 ? 0 : allEntries;
  // Lists that have to grow touch new pages, which costs about as much as filling them: Splice
  // then grows the lists side by side, one task each.
  const bool grows = out.positions.size() < vertices || (withColor && out.colors.size() < vertices) ||
                     (withSkin && out.weights.size() < vertices) || out.triangles.size() < entries;
  if (grows || vertices >= static_cast<size_t>(options.vertexCap)) {
    join.way = MetaballCellJoin::Way::kSplice;
    return;
  }
  Unjoin(slabs);
  out.positions.resize(vertices);
  out.uvs.resize(vertices);
  out.normals.resize(vertices);
  out.colors.resize(withColor ? vertices : 0);
  out.weights.resize(withSkin ? vertices : 0);
  out.triangles.resize(entries);
  join.entries = entries;
  join.invalidWeights = invalid;
  join.way = MetaballCellJoin::Way::kCopied;
}

// A slab's part of the joined lists laid out by PlanJoin.
void CopySlab(const MetaballSlab& slab, size_t entries, const MetaballMeshOptions& options, MetaballSweepOutput& out) {
  const size_t count = static_cast<size_t>(slab.owned), at = slab.firstVertex;
  CopyPart(slab.out.positions, count, out.positions, at);
  CopyPart(slab.out.uvs, count, out.uvs, at);
  CopyPart(slab.out.normals, count, out.normals, at);
  if (options.withColor) CopyPart(slab.out.colors, count, out.colors, at);
  if (options.withSkin) CopyPart(slab.out.weights, count, out.weights, at);
  if (entries > 0) CopyTriangles(slab, entries, options.bReverse, out.triangles.data());
}

}  // namespace

int ThreadsFor(int threadCount) {
  return threadCount > 0 ? threadCount : std::max(1, tbb::info::default_concurrency());
}

int SlabCountFor(int threadCount, int nx, int ny, int nz) {
  const int threads = ThreadsFor(threadCount);
  const std::int64_t samples = static_cast<std::int64_t>(nx) * ny * nz;
  if (threads <= 1 || samples < kMinParallelSamples) return 1;
  return std::max(1, std::min(2 * threads, nz / kMinSlabSlices));
}

void Lay(std::vector<MetaballSlab>& slabs, int slabCount, int nz) {
  if (slabs.size() < static_cast<size_t>(slabCount)) slabs.resize(static_cast<size_t>(slabCount));
  slabs.resize(static_cast<size_t>(slabCount));
  for (int k = 0; k < slabCount; ++k) {
    MetaballSlab& slab = slabs[static_cast<size_t>(k)];
    slab.z0 = static_cast<int>(static_cast<std::int64_t>(nz) * k / slabCount);
    slab.z1 = static_cast<int>(static_cast<std::int64_t>(nz) * (k + 1) / slabCount);
  }
}

int CellSlabCountFor(int threads, int nz) {
  if (nz < kThinSlabSlices * threads)
    return std::max(1, std::min(kThinSlabsPerThread * threads, nz / kMinThinSlabSlices));
  return std::max(1, std::min(kCellSlabsPerThread * threads, nz / kMinCellSlabSlices));
}

void EstimateWork(const MetaballSampleGrid& grid, std::span<const MetaballBuilder::MetaballPointInfo> points,
                  const std::vector<MetaballSlab>& lastSlabs, std::vector<double>& work) {
  const int nz = grid.n[2];
  const double s = grid.cellSize;
  work.assign(static_cast<size_t>(nz), kSliceSampleWork * static_cast<double>(grid.n[0]) * grid.n[1]);
  // The samples of each point's disc in each slice.
  for (const MetaballBuilder::MetaballPointInfo& p : points) {
    const double r = p.radius;
    if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(p.center.z) || !(s > 0.0)) continue;
    const double perArea = 3.14159265 / (s * s);
    // Only the slices near the point's sphere (a slice more at each end for rounding).
    const double below = (p.center.z - r - grid.center.z) / s + grid.h[2], above = below + 2.0 * r / s + 2.0;
    if (std::isnan(below) || std::isnan(above)) continue;  // no slice's rest is positive then either
    const int zLo = static_cast<int>(std::clamp(std::floor(below), 0.0, static_cast<double>(nz)));
    const int zHi = static_cast<int>(std::clamp(std::ceil(above), 0.0, static_cast<double>(nz)));
    for (int z = zLo; z < zHi; ++z) {
      const double dz = grid.Coordinate(2, z) - p.center.z;
      const double rest = r * r - dz * dz;
      if (rest > 0.0) work[static_cast<size_t>(z)] += std::min(rest * perArea, 1.0e12);
    }
  }
  // The last build's vertices, spread evenly over each slab's slices.
  if (lastSlabs.empty() || lastSlabs.front().z0 != 0 || lastSlabs.back().z1 != nz) return;
  for (const MetaballSlab& slab : lastSlabs) {
    if (slab.z1 <= slab.z0 || slab.z1 > nz) return;
    const double perSlice = kVertexWork * slab.owned / (slab.z1 - slab.z0);
    for (int z = slab.z0; z < slab.z1; ++z) work[static_cast<size_t>(z)] += perSlice;
  }
}

void ApplyLearnedScale(const std::vector<double>& scale, std::vector<double>& work) {
  if (scale.size() != work.size()) return;
  for (size_t z = 0; z < work.size(); ++z) work[z] *= scale[z];
}

void LearnScale(const std::vector<MetaballSlab>& slabs, const std::vector<double>& work, std::vector<double>& scale) {
  const size_t nz = work.size();
  if (scale.size() != nz) scale.assign(nz, 1.0);
  if (slabs.size() < 2 || slabs.front().z0 != 0 || slabs.back().z1 != static_cast<int>(nz)) return;
  // Thin slabs' times are mostly what every slab costs, whatever its slices: nothing to learn.
  if (nz < kMinLearningSlabSlices * slabs.size()) return;
  double allWork = 0.0, allSeconds = 0.0;
  for (const MetaballSlab& slab : slabs) {
    if (slab.z1 <= slab.z0 || !(slab.sweepSeconds > 0.0) || !std::isfinite(slab.sweepSeconds)) return;
    for (int z = slab.z0; z < slab.z1; ++z) allWork += work[static_cast<size_t>(z)];
    allSeconds += slab.sweepSeconds;
  }
  if (!(allWork > 0.0) || !std::isfinite(allWork)) return;
  double scaleSum = 0.0;
  for (const MetaballSlab& slab : slabs) {
    double slabWork = 0.0;
    for (int z = slab.z0; z < slab.z1; ++z) slabWork += work[static_cast<size_t>(z)];
    // The slab's share of the time over its share of the foretold work.
    const double excess = slabWork > 0.0 ? (slab.sweepSeconds / allSeconds) / (slabWork / allWork) : 2.0;
    const double factor = std::sqrt(std::clamp(excess, kLeastLearnedStep, kMostLearnedStep));
    for (int z = slab.z0; z < slab.z1; ++z) {
      double& f = scale[static_cast<size_t>(z)];
      f = std::clamp(f * factor, kLeastLearnedScale, kMostLearnedScale);
      scaleSum += f;
    }
  }
  // Factors average 1, so that they keep their range.
  const double mean = scaleSum / static_cast<double>(nz);
  for (double& f : scale) f /= mean;
}

void LayByWork(std::vector<MetaballSlab>& slabs, int slabCount, const std::vector<double>& work) {
  const int nz = static_cast<int>(work.size());
  slabCount = std::max(1, std::min(slabCount, nz));
  double total = 0.0;
  for (double w : work) total += w;
  slabs.resize(static_cast<size_t>(slabCount));
  int z = 0;
  double done = 0.0;
  for (int k = 0; k < slabCount; ++k) {
    MetaballSlab& slab = slabs[static_cast<size_t>(k)];
    slab.z0 = z;
    const double goal = total * (k + 1) / slabCount;
    const int last = nz - (slabCount - k - 1);  // a slice left for each slab above
    do {
      done += work[static_cast<size_t>(z)];
      ++z;
    } while (z < last && done < goal);
    if (k + 1 == slabCount) z = nz;
    slab.z1 = z;
  }
}

void SharedSlices(const std::vector<MetaballSlab>& slabs, std::vector<int>& slices) {
  slices.clear();
  for (size_t k = 0; k < slabs.size(); ++k) {
    const MetaballSlab& slab = slabs[k];
    for (int z : {slab.z0, slab.z0 + 1, slab.z1 - 1}) {
      const bool read = (k > 0 && z < slab.z0 + 2) || (k + 1 < slabs.size() && z == slab.z1 - 1);
      if (read && z >= slab.z0 && z < slab.z1 && (slices.empty() || slices.back() < z)) slices.push_back(z);
    }
  }
}

int WorkerIndex(int threads) {
  // Within the loop's arena every running thread has its own index below threads; elsewhere
  // (a loop run on the calling thread) one index is as good as any.
  const int index = tbb::this_task_arena::current_thread_index();
  return index >= 0 && index < threads ? index : 0;
}

void ForEachIndex(int threads, int count, const std::function<void(int)>& job) {
  if (count == 1 || threads <= 1) {
    for (int k = 0; k < count; ++k) job(k);
    return;
  }
  // Kept between calls (per calling thread): making an arena costs about as much as a small
  // update's work.
  thread_local std::unique_ptr<tbb::task_arena> kept;
  if (!kept || kept->max_concurrency() != threads) kept = std::make_unique<tbb::task_arena>(threads);
  kept->execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, count, 1),
        [&](const tbb::blocked_range<int>& r) {
          for (int k = r.begin(); k < r.end(); ++k) job(k);
        },
        tbb::simple_partitioner());
  });
}

bool Splice(std::vector<MetaballSlab>& slabs, int threads, const MetaballMeshOptions& options, bool bKept,
            MetaballSweepOutput& out) {
  const int vertexCap = options.vertexCap;
  size_t vertices = 0, allEntries = 0, copied = 0;
  int invalid = 0;
  for (MetaballSlab& slab : slabs) {
    slab.firstVertex = vertices;
    slab.firstEntry = allEntries;
    if (!KeepsVertices(slab, bKept)) copied += static_cast<size_t>(slab.owned);
    vertices += static_cast<size_t>(slab.owned);
    allEntries += slab.triangleEntries;
    invalid += slab.invalidWeights;
  }
  if (!bKept || vertices >= static_cast<size_t>(vertexCap)) ClearLists(out);
  if (!options.withColor) out.colors.clear();
  if (!options.withSkin) out.weights.clear();
  if (vertices >= static_cast<size_t>(vertexCap)) {
    Unjoin(slabs);
    return false;
  }
  // Logged here, on the calling thread, as often as a single sweep logs it.
  for (int i = 0; i < invalid; ++i) Debug::LogError("invalid boneweight");

  // A single sweep keeps no triangles for fewer than four vertices.
  const size_t entries = vertices < 4 ? 0 : allEntries;
  // One task per list: growing a new list touches its pages for the first time, which costs
  // about as much as filling it, so the lists grow side by side.
  auto join = [&](auto member, bool wanted) {
    if (!wanted) return;
    auto& to = out.*member;
    to.resize(vertices);
    for (size_t k = 0; k < slabs.size(); ++k)
      if (!KeepsVertices(slabs[k], bKept))
        CopyPart(slabs[k].out.*member, static_cast<size_t>(slabs[k].owned), to, slabs[k].firstVertex);
  };
  ForEach(copied < kMinParallelJoinVertices ? 1 : threads, 6, [&](int list) {
    switch (list) {
      case 0:
        join(&MetaballSweepOutput::positions, true);
        break;
      case 1:
        join(&MetaballSweepOutput::uvs, true);
        break;
      case 2:
        join(&MetaballSweepOutput::normals, true);
        break;
      case 3:
        join(&MetaballSweepOutput::colors, options.withColor);
        break;
      case 4:
        join(&MetaballSweepOutput::weights, options.withSkin);
        break;
      default:
        JoinTriangles(slabs, entries, options.bReverse, bKept, out.triangles);
        break;
    }
  });
  for (MetaballSlab& slab : slabs) {
    slab.swept = false;
    slab.joinedVertex = slab.firstVertex;
    slab.joinedEntry = entries == 0 ? MetaballSlab::kNotJoined : slab.firstEntry;
  }
  return true;
}

void JoinSwept(std::vector<MetaballSlab>& slabs, int k, MetaballCellJoin& join, const MetaballMeshOptions& options,
               MetaballSweepOutput& out) {
  const int count = static_cast<int>(slabs.size());
  if (join.swept.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
    if (join.failed.load(std::memory_order_acquire))
      join.way = MetaballCellJoin::Way::kRefused;
    else
      PlanJoin(slabs, options, join, out);
    join.planned.store(true, std::memory_order_release);
  } else if (join.started.load(std::memory_order_acquire) == count) {
    for (int spins = 0; !join.planned.load(std::memory_order_acquire); ++spins) MetaballWait::Pause(spins);
  } else {
    return;
  }
  if (join.way != MetaballCellJoin::Way::kCopied) return;
  // The slab's own part first (its lists are still in this core's cache), then any other.
  for (int i = 0; i < count; ++i) {
    const size_t j = static_cast<size_t>((k + i) % count);
    if (!join.taken[j].exchange(true, std::memory_order_acq_rel)) CopySlab(slabs[j], join.entries, options, out);
  }
}

void AbandonSweep(MetaballCellJoin& join) {
  join.failed.store(true, std::memory_order_release);
  if (join.swept.fetch_add(1, std::memory_order_acq_rel) + 1 == static_cast<int>(join.slabCount)) {
    join.way = MetaballCellJoin::Way::kRefused;
    join.planned.store(true, std::memory_order_release);
  }
}

bool FinishJoin(std::vector<MetaballSlab>& slabs, const MetaballCellJoin& join, int threads,
                const MetaballMeshOptions& options, MetaballSweepOutput& out) {
  switch (join.way) {
    case MetaballCellJoin::Way::kRefused:
      return false;
    case MetaballCellJoin::Way::kSplice:
      return Splice(slabs, threads, options, false, out);
    case MetaballCellJoin::Way::kCopied:
      break;
  }
  // Logged here, on the calling thread, as often as a single sweep logs it.
  for (int i = 0; i < join.invalidWeights; ++i) Debug::LogError("invalid boneweight");
  return true;
}

void SwapArrays(Mesh& mesh, const MetaballMeshOptions& options, MetaballSweepOutput& out) {
  out.positions.swap(mesh.MutableVertices());
  out.uvs.swap(mesh.MutableUv());
  if (options.withColor) out.colors.swap(mesh.MutableColors());
  out.normals.swap(mesh.MutableNormals());
  out.triangles.swap(mesh.MutableTriangles());
  if (options.withSkin) out.weights.swap(mesh.MutableBoneWeights());
}

}  // namespace sg::MetaballSlabs

namespace sg {

void MetaballCellJoin::Reset(size_t slabs) {
  if (slabCount != slabs) {
    sweeping = std::make_unique<std::atomic<bool>[]>(slabs);
    taken = std::make_unique<std::atomic<bool>[]>(slabs);
    slabCount = slabs;
  }
  for (size_t k = 0; k < slabs; ++k) {
    sweeping[k].store(false, std::memory_order_relaxed);
    taken[k].store(false, std::memory_order_relaxed);
  }
  started.store(0, std::memory_order_relaxed);
  swept.store(0, std::memory_order_relaxed);
  planned.store(false, std::memory_order_relaxed);
  failed.store(false, std::memory_order_relaxed);
  way = Way::kRefused;
  entries = 0;
  invalidWeights = 0;
}

int MetaballCellJoin::TakeSlab(int preferred) {
  if (preferred >= 0 && static_cast<size_t>(preferred) < slabCount &&
      !sweeping[static_cast<size_t>(preferred)].exchange(true, std::memory_order_relaxed))
    return preferred;
  for (size_t k = 0; k < slabCount; ++k)
    if (!sweeping[k].exchange(true, std::memory_order_relaxed)) return static_cast<int>(k);
  return 0;  // not reached: as many tasks as slabs
}

}  // namespace sg
