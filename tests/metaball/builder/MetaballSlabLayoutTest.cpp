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
  } cases[] = {{15, 50, 4}, {15, 100, 15}, {64, 100, 33}, {1, 200, 1}, {15, 20, 1}, {0, 100, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(MetaballSlabLayout::CellThreadsFor(c.threads, c.n, c.n, c.n), c.expected)
        << c.threads << " threads, " << c.n << " samples a side";
}

}  // namespace
}  // namespace sg
