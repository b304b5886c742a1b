#pragma once
// Where the z-slabs of a build split over cores lie. A stored-field build lays slabs of about
// equal thickness. A cell build lays them by an estimate of each slice's work (the samples its
// points reach, the vertices the last build made there), so that thick slabs cover the empty
// ends and thin ones the surface, scaled per slice by what the last builds' sweep times taught:
// a slab that took longer than its share gets thinner next build.
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballSampleGrid.h"
#include "metaball/builder/MetaballSlabs.h"

#include <cstddef>
#include <span>
#include <vector>

namespace sg {

namespace MetaballSlabLayout {

/// Slabs for a grid at a thread count: 1 (serial) for one thread or a grid too small to gain.
int SlabCountFor(int threadCount, int nx, int ny, int nz);
/// Splits nz slices into slabCount slabs of about equal thickness.
void SplitEvenly(std::vector<MetaballSlab>& slabs, int slabCount, int nz);
/// Threads a cell build of nx x ny x nz samples takes of threads: fewer on a small grid.
int CellThreadsFor(int threads, int nx, int ny, int nz);
/// Slabs for a cell build of nx x ny x nz samples split over threads threads.
int CellSlabCountFor(int threads, int nx, int ny, int nz);
/// Estimated work per slice of a cell build: the samples the points reach, and the vertices
/// the slabs of the last build over the same slices made (none when the slabs were laid anew).
void EstimateWork(const MetaballSampleGrid& grid, std::span<const MetaballBuilder::MetaballPointInfo> points,
                  const std::vector<MetaballSlab>& lastSlabs, std::vector<double>& work);
/// Scales an estimate of each slice's work by what the slabs' sweep times taught (scale has a
/// factor per slice; none yet, or for other slices, leaves the estimate as it is).
void ApplyLearnedScale(const std::vector<double>& scale, std::vector<double>& work);
/// Learns from the sweep times of a cell build's slabs, laid by work: the slices of a slab that
/// took longer than its share of the work foretold get a larger factor, by half the excess
/// (at most twice or half as large per build), so that a slow part of the grid or a slow core
/// gets thinner slabs next build without one noisy build swinging the layout.
void LearnScale(const std::vector<MetaballSlab>& slabs, const std::vector<double>& work, std::vector<double>& scale);
/// The shares of the work of a cell build's slabCount slabs over threads threads, in z order;
/// the order the threads take them in, and how many at its head are a thread's first. Two
/// slabs a thread are a big and a small one for each, by turns in z, the big ones taken first:
/// when a thread starts late or not at all, the others share its part in small slabs instead
/// of one of them sweeping a whole thread's part after its own. Other counts have equal shares,
/// taken in z order.
void PlanShares(int threads, int slabCount, std::vector<double>& shares, std::vector<int>& order, size_t& firstRound);
/// Splits the slices into slabCount slabs (one slice at least each) of about equal work over the slices.
void SplitByWork(std::vector<MetaballSlab>& slabs, int slabCount, const std::vector<double>& work);
/// Splits the slices into slabs of about the given shares of the work over the slices (one
/// slice at least each; as many slabs as shares, or as slices when there are fewer).
void SplitByShares(std::vector<MetaballSlab>& slabs, const std::vector<double>& shares,
                   const std::vector<double>& work);
/// The slices of a cell build's slabs that a neighbour reads too (the first two of every slab
/// but the lowest, the last of every slab but the top one), in increasing order.
void SharedSlices(const std::vector<MetaballSlab>& slabs, std::vector<int>& slices);

}  // namespace MetaballSlabLayout

/// The layout of a cell build's slabs and what the sweep times of the builds before taught it;
/// kept between builds.
class MetaballCellLayout {
 public:
  /// Plans the slabs of a build of points over grid split over threads threads (slabs holds the
  /// last build's, whose vertex counts join the estimate).
  void PlanSlabs(const MetaballSampleGrid& grid, std::span<const MetaballBuilder::MetaballPointInfo> points,
                 int threads, std::vector<MetaballSlab>& slabs);
  /// Learns from the sweep times of the slabs PlanSlabs placed, once they are swept.
  void Learn(const std::vector<MetaballSlab>& slabs);
  /// The order the threads take the slabs PlanSlabs placed in, and how many at its head are a
  /// thread's first (see PlanShares).
  std::span<const int> order() const { return _order; }
  size_t firstRound() const { return _firstRound; }

  /// Bytes of heap scratch held (the object itself aside).
  std::size_t ByteCount() const {
    return (_work.capacity() + _scale.capacity() + _shares.capacity()) * sizeof(double) +
           _order.capacity() * sizeof(int);
  }

 private:
  std::vector<double> _work;   ///< estimated work per slice of the last build laid
  std::vector<double> _scale;  ///< per slice, the factor the slabs' sweep times taught
  std::vector<double> _shares;  ///< of the work, per slab of the last build laid
  std::vector<int> _order;      ///< the order its slabs are taken in
  size_t _firstRound = 0;       ///< slabs at the head of _order that are a thread's first
};

}  // namespace sg
