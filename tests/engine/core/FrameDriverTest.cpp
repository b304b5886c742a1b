#include "engine/core/FrameDriver.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace sg {
namespace {

// A window minimised for the first turns of the loop, then shown: the frame limit counts only
// the frames that ran, and no frame runs while suspended.
TEST(RunRealtime, FrameLimitCountsFramesNotTurnsSpentSuspended) {
  test::TestWorld t;
  int turns = 0;
  std::vector<int> frames;
  RunRealtime(
      t.world,
      [&] {
        t.world.suspended = ++turns <= 3;
        return true;
      },
      [&](int frame) {
        EXPECT_FALSE(t.world.suspended);
        frames.push_back(frame);
      },
      2);
  EXPECT_EQ(frames, (std::vector<int>{0, 1}));
  EXPECT_EQ(t.frame(), 2);
  EXPECT_EQ(turns, 5) << "three suspended turns, then two frames";
}

TEST(RunRealtime, StopsWhenAskedBeforeTheLimit) {
  test::TestWorld t;
  int turns = 0;
  RunRealtime(t.world, [&] { return ++turns <= 1; }, {}, 10);
  EXPECT_EQ(t.frame(), 1);
}

}  // namespace
}  // namespace sg
