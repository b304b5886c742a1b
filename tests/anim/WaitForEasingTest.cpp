#include "anim/SimpleEasing.h"
#include "engine/core/ContextBinding.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The frame-routine scheduler polls a custom wait once in the frame of the suspension and then
// once per frame, resuming the routine in the frame of the first false. These tests play that
// scheduler frame by frame on a clock of their own.
namespace sg {
namespace {

struct Frame {
  float deltaTime, unscaledDeltaTime, timeScale;
};

struct Call {
  int frame;  ///< -1: at construction
  float value;
};

struct Polls {
  std::vector<Call> calls;
  int resumeFrame = -1;  ///< -1: still waiting after the last frame
};

// frames[0] is the frame of the hand-over; its times must not count.
template <class Func>
Polls Drive(float duration, Func func, bool isUnscaledTime, const std::vector<Frame>& frames) {
  Polls run;
  Clock clock;
  ContextBinding<&EngineContext::clock> scope(clock);
  int frame = -1;
  SimpleEasing::WaitForEasing wait([&](float v) { run.calls.push_back({frame, v}); }, duration, func,
                                   isUnscaledTime);
  for (frame = 0; frame < static_cast<int>(frames.size()); ++frame) {
    clock.deltaTime = frames[frame].deltaTime;
    clock.unscaledDeltaTime = frames[frame].unscaledDeltaTime;
    clock.timeScale = frames[frame].timeScale;
    clock.frameCount = frame;
    if (!wait.keepWaiting()) {
      run.resumeFrame = frame;
      break;
    }
  }
  if (run.resumeFrame >= 0) {
    // After the end every poll is false and calls nothing.
    const std::size_t calls = run.calls.size();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(wait.keepWaiting());
    EXPECT_EQ(run.calls.size(), calls);
  }
  return run;
}

void ExpectCalls(const Polls& run, const std::vector<Call>& expected) {
  ASSERT_EQ(run.calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "call " << i);
    EXPECT_EQ(run.calls[i].frame, expected[i].frame);
    EXPECT_NEAR(run.calls[i].value, expected[i].value, 1e-6f);
  }
}

std::vector<Frame> Steady(int count, Frame f) { return std::vector<Frame>(count, f); }

TEST(WaitForEasing, StepsFrameByFrame) {
  using E = SimpleEasing;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Frame f03{0.3f, 0.3f, 1.0f};
  const Frame paused{0.0f, 0.3f, 0.0f};
  const Frame half{0.25f, 0.5f, 0.5f};
  struct Case {
    const char* name;
    float duration;
    float (*func)(float);
    bool isUnscaledTime;
    std::vector<Frame> frames;
    std::vector<Call> calls;
    int resumeFrame;
  } cases[] = {
      {"duration 0 ends in the frame of the hand-over", 0.0f, E::QuadOut, false, Steady(3, f03),
       {{-1, 0}, {0, 1}}, 0},
      {"negative duration", -1.0f, E::QuadOut, false, Steady(3, f03), {{-1, 0}, {0, 1}}, 0},
      {"duration not a number", nan, E::QuadOut, false, Steady(3, f03), {{-1, 0}, {0, 1}}, 0},
      {"steady 0.3 s frames overrun a 1 s duration", 1.0f, E::Liner, false, Steady(8, f03),
       {{-1, 0}, {1, 0.3f}, {2, 0.6f}, {3, 0.9f}, {4, 1.2f}, {4, 1}}, 4},
      {"the curve maps each fraction", 1.0f, E::QuadOut, false, Steady(8, f03),
       {{-1, 0},
        {1, E::QuadOut(0.3f)},
        {2, E::QuadOut(0.6f)},
        {3, E::QuadOut(0.9f)},
        {4, E::QuadOut(1.2f)},
        {4, 1}},
       4},
      {"scaled time at half speed ends on the duration", 1.0f, E::Liner, false, Steady(8, half),
       {{-1, 0}, {1, 0.25f}, {2, 0.5f}, {3, 0.75f}, {4, 1}, {4, 1}}, 4},
      {"unscaled time ignores the time scale", 1.0f, E::Liner, true, Steady(8, half),
       {{-1, 0}, {1, 0.5f}, {2, 1}, {2, 1}}, 2},
      // f(0) each frame (not the plain 0 of the construction) and never done.
      {"scaled time stands still at time scale 0", 1.0f, E::ElasticInOut, false, Steady(4, paused),
       {{-1, 0},
        {1, E::ElasticInOut(0)},
        {2, E::ElasticInOut(0)},
        {3, E::ElasticInOut(0)}},
       -1},
      {"unscaled time runs at time scale 0", 1.0f, E::Liner, true, Steady(8, paused),
       {{-1, 0}, {1, 0.3f}, {2, 0.6f}, {3, 0.9f}, {4, 1.2f}, {4, 1}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Polls run = Drive(c.duration, c.func, c.isUnscaledTime, c.frames);
    ExpectCalls(run, c.calls);
    EXPECT_EQ(run.resumeFrame, c.resumeFrame);
  }
}

TEST(WaitForEasing, TakesAnyCurve) {
  // A curve by its overloaded name picks the scalar form.
  std::vector<float> values;
  Clock clock{.deltaTime = 0.5f};
  ContextBinding<&EngineContext::clock> scope(clock);
  SimpleEasing::WaitForEasing named([&](float v) { values.push_back(v); }, 1.0f, SimpleEasing::QuadIn, false);
  EXPECT_TRUE(named.keepWaiting());
  EXPECT_TRUE(named.keepWaiting());
  EXPECT_EQ(values, (std::vector<float>{0.0f, 0.25f}));

  const std::vector<Frame> frames = Steady(4, {0.5f, 0.5f, 1.0f});
  const std::vector<Call> doubled = {{-1, 0}, {1, 1.0f}, {2, 2.0f}, {2, 1}};
  const float gain = 2.0f;
  ExpectCalls(Drive(1.0f, [gain](float t) { return gain * t; }, false, frames), doubled);
  ExpectCalls(Drive(1.0f, [](float t) { return 2.0f * t; }, false, frames), doubled);
  ExpectCalls(Drive(1.0f, std::function<float(float)>([](float t) { return 2.0f * t; }), false, frames),
              doubled);
}

}  // namespace
}  // namespace sg
