#pragma once
// Drivers of the frame loop: headless with a fixed frame time (tests, replays, benchmarks
// see the same frames every run) and real time, paced to the target frame rate.
#include <functional>

namespace sg {

class World;

/// Runs frames of exactly dt seconds; afterFrame(frameIndex) runs after each.
void RunHeadless(World& world, int frames, float dt, const std::function<void(int)>& afterFrame = {});

/// Runs until keepRunning() returns false or maxFrames frames have run (negative: no limit),
/// measuring real frame times and sleeping to the target frame rate (60 when none is set).
/// While the world is suspended, no frame runs and no time passes (keepRunning is still
/// polled, so the platform can resume it); turns spent so do not count as frames.
void RunRealtime(World& world, const std::function<bool()>& keepRunning,
                 const std::function<void(int)>& afterFrame = {}, int maxFrames = -1);

}  // namespace sg
