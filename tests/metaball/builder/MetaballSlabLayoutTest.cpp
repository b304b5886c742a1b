// How a cell build split over cores lays its slabs from the sweep times of the last build: a
// slab that took longer than its share of the work foretold gets thinner, the factors stay in
// range, and times that say nothing (thin slabs, a missing time) leave the layout alone.
#include "metaball/builder/MetaballSlabLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace sg {
namespace {

// Slabs laid by equal work over nz slices of equal work, each with the given sweep time.
std::vector<MetaballSlab> LaidSlabs(int nz, const std::vector<double>& seconds, std::vector<double>& work) {
  work.assign(static_cast<size_t>(nz), 1.0);
  std::vector<MetaballSlab> slabs;
  MetaballSlabLayout::SplitByWork(slabs, static_cast<int>(seconds.size()), work);
  for (size_t k = 0; k < slabs.size(); ++k) slabs[k].sweepSeconds = seconds[k];
  return slabs;
}

int Slices(const MetaballSlab& slab) { return slab.z1 - slab.z0; }

TEST(MetaballSlabLayout, ASlowSlabGetsThinnerNextBuild) {
  std::vector<double> work, scale;
  std::vector<MetaballSlab> slabs = LaidSlabs(40, {3e-3, 1e-3, 1e-3, 1e-3}, work);
  ASSERT_EQ(Slices(slabs[0]), 10);
  MetaballSlabLayout::LearnScale(slabs, work, scale);
  ASSERT_EQ(scale.size(), 40u);
  EXPECT_NEAR(std::accumulate(scale.begin(), scale.end(), 0.0) / 40.0, 1.0, 1e-12);
  EXPECT_GT(scale[0], 1.0);
  EXPECT_LT(scale[39], 1.0);

  MetaballSlabLayout::ApplyLearnedScale(scale, work);
  MetaballSlabLayout::SplitByWork(slabs, 4, work);
  EXPECT_LT(Slices(slabs[0]), 10);
  EXPECT_GT(Slices(slabs[3]), 10);
  EXPECT_EQ(slabs.back().z1, 40);
}

TEST(MetaballSlabLayout, RepeatedSlowTimesStayInRange) {
  std::vector<double> work, scale;
  for (int build = 0; build < 50; ++build) {
    std::vector<double> estimate;
    std::vector<MetaballSlab> slabs = LaidSlabs(40, {1.0, 1e-9, 1e-9, 1e-9}, estimate);
    MetaballSlabLayout::LearnScale(slabs, estimate, scale);
  }
  for (double f : scale) {
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_GT(f, 0.0);
    EXPECT_LE(f, 40.0);
  }
}

TEST(MetaballSlabLayout, TimesThatTellNothingLeaveTheScaleAlone) {
  struct Case {
    const char* name;
    int nz;
    std::vector<double> seconds;
  };
  const Case cases[] = {
      {"thin slabs", 12, {3e-3, 1e-3, 1e-3, 1e-3}},
      {"a slab without a time", 40, {3e-3, 0.0, 1e-3, 1e-3}},
      {"a NaN time", 40, {3e-3, std::nan(""), 1e-3, 1e-3}},
      {"one slab", 40, {3e-3}},
  };
  for (const Case& c : cases) {
    std::vector<double> work, scale;
    std::vector<MetaballSlab> slabs = LaidSlabs(c.nz, c.seconds, work);
    MetaballSlabLayout::LearnScale(slabs, work, scale);
    EXPECT_EQ(scale, std::vector<double>(static_cast<size_t>(c.nz), 1.0)) << c.name;
  }
}

// A small grid takes fewer threads than it may: waking more costs more than they sweep.
TEST(MetaballSlabLayout, SmallGridsTakeFewerThreads) {
  struct Case {
    int threads, n, expected;
  } cases[] = {{15, 50, 8}, {15, 100, 15}, {64, 100, 64}, {64, 60, 14}, {1, 200, 1}, {15, 20, 1}, {0, 100, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(MetaballSlabLayout::CellThreadsFor(c.threads, c.n, c.n, c.n), c.expected)
        << c.threads << " threads, " << c.n << " samples a side";
}

// Grids thick enough and not too large get a big and a small slab a thread, thinner or larger
// ones one a thread, thin ones twice as many slabs as threads of at least two slices.
TEST(MetaballSlabLayout, SlabCountsFollowTheSlicesAThread) {
  struct Case {
    int threads, n, nz, expected;
  } cases[] = {{8, 50, 50, 16},   {15, 100, 100, 30}, {15, 200, 200, 15}, {4, 50, 20, 4},
               {15, 100, 70, 15}, {15, 100, 50, 25},  {1, 50, 50, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(MetaballSlabLayout::CellSlabCountFor(c.threads, c.n, c.n, c.nz), c.expected)
        << c.threads << " threads, " << c.n << " x " << c.n << " x " << c.nz;
}

// Two slabs a thread: big and small ones by turns, the big ones taken first, each thread's
// pair of shares adding to its part; other counts have equal shares taken in z order.
TEST(MetaballSlabLayout, BigSlabsAreTakenFirst) {
  std::vector<double> shares;
  std::vector<int> order;
  size_t firstRound = 0;
  MetaballSlabLayout::PlanShares(4, 8, shares, order, firstRound);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 6, 1, 3, 5, 7}));
  EXPECT_EQ(firstRound, 4u);
  ASSERT_EQ(shares.size(), 8u);
  for (size_t k = 0; k < 8; k += 2) {
    EXPECT_GT(shares[k], 1.5 * shares[k + 1]);
    EXPECT_NEAR(shares[k] + shares[k + 1], 0.25, 1e-12);
  }
  // Laid over slices of equal work, the slabs are as thick as their shares.
  const std::vector<double> work(100, 1.0);
  std::vector<MetaballSlab> slabs;
  MetaballSlabLayout::SplitByShares(slabs, shares, work);
  ASSERT_EQ(slabs.size(), 8u);
  EXPECT_EQ(slabs.front().z0, 0);
  EXPECT_EQ(slabs.back().z1, 100);
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_NEAR(Slices(slabs[k]), 100.0 * shares[k], 1.0) << k;
    if (k > 0) {
      EXPECT_EQ(slabs[k].z0, slabs[k - 1].z1);
    }
  }

  MetaballSlabLayout::PlanShares(4, 5, shares, order, firstRound);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(firstRound, 5u);
  EXPECT_EQ(shares, std::vector<double>(5, 0.2));
}

}  // namespace
}  // namespace sg
