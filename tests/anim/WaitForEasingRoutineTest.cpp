#include "anim/SimpleEasing.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace sg {
namespace {

struct Easer : Component {
  std::vector<float> values;
  int resumedAt = -1;
};

Routine Ease(Easer& e) {
  co_await SimpleEasing::WaitForEasing([&e](float v) { e.values.push_back(v); }, 1.0f, SimpleEasing::Liner, false);
  e.resumedAt = Time::frameCount();
}

// Through the real scheduler: 0 at construction, the first poll (tm = 0, no value) in the frame
// of the suspension, then 0.3 s per frame; done in the fourth frame with exactly 1.
TEST(WaitForEasingRoutine, SteadyFramesThroughTheScheduler) {
  test::TestWorld t(0.3f);
  Easer& e = t.Create().AddComponent<Easer>();
  e.StartRoutine(Ease(e));
  ASSERT_EQ(e.values, (std::vector<float>{0.0f}));
  t.Step(5);
  ASSERT_EQ(e.values.size(), 6u);
  EXPECT_FLOAT_EQ(e.values[1], 0.3f);
  EXPECT_FLOAT_EQ(e.values[2], 0.6f);
  EXPECT_FLOAT_EQ(e.values[3], 0.9f);
  EXPECT_FLOAT_EQ(e.values[4], 1.2f);
  EXPECT_EQ(e.values[5], 1.0f);
  EXPECT_EQ(e.resumedAt, 4);
}

}  // namespace
}  // namespace sg
