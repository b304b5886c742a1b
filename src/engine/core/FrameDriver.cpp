/*
 * Advances a World one Step at a time, with a fixed dt or with measured time. The real-time loop
 * keeps two clock readings: the start, which gives the total real time, and the last frame, which
 * gives dt.
 */
#include "engine/core/FrameDriver.h"

#include "engine/core/World.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace sg {

void RunHeadless(World& world, int frames, float dt, const std::function<void(int)>& afterFrame) {
  for (int i = 0; i < frames; ++i) {
    world.Step(dt);
    if (afterFrame) afterFrame(i);
  }
}

void RunRealtime(World& world, const std::function<bool()>& keepRunning, const std::function<void(int)>& afterFrame,
                 int maxFrames) {
  using clock = std::chrono::steady_clock;
  constexpr float kMaxFrameTime = 1.0f / 3.0f;  // a stall never turns into a jump
  const auto start = clock::now();
  auto last = start;
  int frame = 0;
  while ((maxFrames < 0 || frame < maxFrames) && keepRunning()) {
    if (world.suspended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      last = clock::now();  // resume without a jump
      continue;
    }
    const int fps = world.clock().targetFrameRate > 0 ? world.clock().targetFrameRate : 60;
    const auto budget = std::chrono::duration<double>(1.0 / fps);
    auto now = clock::now();
    // At 60 frames per second the budget is about 16.7 ms, so a turn arriving after 5 ms sleeps
    // about 11.7 ms. The clock is read again because a sleep can overrun.
    if (now - last < budget) {
      std::this_thread::sleep_for(budget - (now - last));
      now = clock::now();
    }
    const float dt = std::min(kMaxFrameTime, std::chrono::duration<float>(now - last).count());
    last = now;
    // Only dt is capped: after a 2 s stall Step gets 1/3 s, while the real time moves on by the
    // full 2 s.
    world.SetRealtime(std::chrono::duration<double>(now - start).count());
    world.Step(dt);
    if (afterFrame) afterFrame(frame);
    ++frame;
  }
}

}  // namespace sg
