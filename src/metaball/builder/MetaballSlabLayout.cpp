#include "metaball/builder/MetaballSlabLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sg::MetaballSlabLayout {

namespace {

// Below these a build stays serial: a slab re-samples up to three slices of its neighbours,
// and starting the tasks costs about as much as a small grid's build.
constexpr std::int64_t kMinParallelSamples = 48 * 48 * 48;
constexpr int kMinSlabSlices = 8;
// Samples a thread of a cell build takes at least: on fewer, waking and joining more threads
// costs more than they sweep (a 125k-sample blob on all 15 cores of the machine this was
// measured on, in big and small slabs: fastest on eight threads).
constexpr std::int64_t kMinCellSamplesPerThread = 15000;

// Slabs of a cell build per thread, and the fewest slices per slab. On grids with fewer than
// kThinSlabSlices slices a thread, slabs cost little to start and more of them even out late or
// slow threads. Grids of kSplitSlabSlices slices a thread or more and at most
// kMaxSplitSamplesPerThread samples a thread get a big and a small slab a thread (see
// PlanShares): faster on the 125k and 1M-sample grids of the machine this was measured on,
// slower on an 8M-sample one (its slabs' lists no longer stay in a core's cache); otherwise one
// slab a thread.
constexpr int kCellSlabsPerThread = 1, kMinCellSlabSlices = 3;
constexpr int kThinSlabSlices = 4, kThinSlabsPerThread = 2, kMinThinSlabSlices = 2;
constexpr int kSplitSlabSlices = 2 * kMinCellSlabSlices;
constexpr std::int64_t kMaxSplitSamplesPerThread = 256 * 1024;
// A thread's share of the work in big and small slabs: a big slab of this part of it, then a
// small one. Sized so that the threads that start on time end together whether all of them
// start (each sweeps a big and a small slab) or one or two do not: the others sweep the big
// slabs left and share the small ones.
constexpr double kBigSlabPart = 16.0 / 25.0;
// Work of a vertex and of scanning a slice's sample, in samples summed for one point.
constexpr double kVertexWork = 64.0;
constexpr double kSliceSampleWork = 0.35;
// How far one build's sweep times may move a slice's work factor (before the square root that
// halves the step), and the range of the factors.
constexpr double kLeastLearnedStep = 0.25, kMostLearnedStep = 4.0;
constexpr double kLeastLearnedScale = 0.1, kMostLearnedScale = 10.0;
// Slices per slab below which sweep times teach nothing.
constexpr size_t kMinLearningSlabSlices = 5;

}  // namespace

int SlabCountFor(int threadCount, int nx, int ny, int nz) {
  const int threads = MetaballSlabs::ThreadsFor(threadCount);
  const std::int64_t samples = static_cast<std::int64_t>(nx) * ny * nz;
  if (threads <= 1 || samples < kMinParallelSamples) return 1;
  return std::max(1, std::min(2 * threads, nz / kMinSlabSlices));
}

void SplitEvenly(std::vector<MetaballSlab>& slabs, int slabCount, int nz) {
  if (slabs.size() < static_cast<size_t>(slabCount)) slabs.resize(static_cast<size_t>(slabCount));
  slabs.resize(static_cast<size_t>(slabCount));
  for (int k = 0; k < slabCount; ++k) {
    MetaballSlab& slab = slabs[static_cast<size_t>(k)];
    slab.z0 = static_cast<int>(static_cast<std::int64_t>(nz) * k / slabCount);
    slab.z1 = static_cast<int>(static_cast<std::int64_t>(nz) * (k + 1) / slabCount);
  }
}

int CellThreadsFor(int threads, int nx, int ny, int nz) {
  const std::int64_t samples = static_cast<std::int64_t>(nx) * ny * nz;
  return static_cast<int>(std::clamp<std::int64_t>(samples / kMinCellSamplesPerThread, 1, std::max(threads, 1)));
}

int CellSlabCountFor(int threads, int nx, int ny, int nz) {
  const std::int64_t samples = static_cast<std::int64_t>(nx) * ny * nz;
  if (threads >= 2 && nz >= kSplitSlabSlices * threads && samples <= kMaxSplitSamplesPerThread * threads)
    return 2 * threads;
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

void PlanShares(int threads, int slabCount, std::vector<double>& shares, std::vector<int>& order, size_t& firstRound) {
  slabCount = std::max(1, slabCount);
  shares.assign(static_cast<size_t>(slabCount), 1.0 / slabCount);
  order.resize(static_cast<size_t>(slabCount));
  for (int k = 0; k < slabCount; ++k) order[static_cast<size_t>(k)] = k;
  firstRound = static_cast<size_t>(slabCount);
  if (threads < 2 || slabCount != 2 * threads) return;
  // Big and small slabs by turns in z, the big ones taken first.
  for (int k = 0; k < slabCount; ++k) {
    shares[static_cast<size_t>(k)] = (k % 2 == 0 ? kBigSlabPart : 1.0 - kBigSlabPart) / threads;
    order[static_cast<size_t>(k)] = k < threads ? 2 * k : 2 * (k - threads) + 1;
  }
  firstRound = static_cast<size_t>(threads);
}

void SplitByWork(std::vector<MetaballSlab>& slabs, int slabCount, const std::vector<double>& work) {
  slabCount = std::max(1, slabCount);
  SplitByShares(slabs, std::vector<double>(static_cast<size_t>(slabCount), 1.0 / slabCount), work);
}

void SplitByShares(std::vector<MetaballSlab>& slabs, const std::vector<double>& shares,
                   const std::vector<double>& work) {
  const int nz = static_cast<int>(work.size());
  const int slabCount = std::max(1, std::min(static_cast<int>(shares.size()), nz));
  double total = 0.0;
  for (double w : work) total += w;
  slabs.resize(static_cast<size_t>(slabCount));
  int z = 0;
  double done = 0.0, share = 0.0;
  for (int k = 0; k < slabCount; ++k) {
    MetaballSlab& slab = slabs[static_cast<size_t>(k)];
    slab.z0 = z;
    share += shares[static_cast<size_t>(k)];
    const double goal = total * share;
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

}  // namespace sg::MetaballSlabLayout

namespace sg {

void MetaballCellLayout::PlanSlabs(const MetaballSampleGrid& grid,
                                   std::span<const MetaballBuilder::MetaballPointInfo> points, int threads,
                                   std::vector<MetaballSlab>& slabs) {
  MetaballSlabLayout::EstimateWork(grid, points, slabs, _work);
  MetaballSlabLayout::ApplyLearnedScale(_scale, _work);
  const int slabCount =
      std::max(1, std::min(MetaballSlabLayout::CellSlabCountFor(threads, grid.n[0], grid.n[1], grid.n[2]), grid.n[2]));
  MetaballSlabLayout::PlanShares(threads, slabCount, _shares, _order, _firstRound);
  MetaballSlabLayout::SplitByShares(slabs, _shares, _work);
}

void MetaballCellLayout::Learn(const std::vector<MetaballSlab>& slabs) {
  MetaballSlabLayout::LearnScale(slabs, _work, _scale);
}

}  // namespace sg
