/*
 * Runs particle systems on a fixed frame of 1/64 s and checks when they emit, how many particles
 * live, where these go and when playback ends. Make configures a system while its object is
 * inactive and then activates it, which starts playback; the tests step the world and read the
 * state. Emitting and playing are separate: a system that has stopped emitting keeps playing while
 * particles remain.
 */
#include "engine/fx/ParticleSystem.h"

#include "engine/math/Rotation.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

constexpr float kFrame = 1.0f / 64.0f;  // exact in binary: 0.5 s is 32 frames

class ParticleSystemTest : public ::testing::Test {
 protected:
  test::TestWorld t{kFrame};
  // A new system that starts on its own (playOnAwake) once configured.
  ParticleSystem& Make(bool looping, float duration, float lifetime, float rate, int burst, int capacity = 1000) {
    SceneObject& o = t.Create("Effect");
    // Components of an inactive object do not wake, so playback starts with the fields below
    // already set.
    o.SetActive(false);
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.looping = looping;
    ps.duration = duration;
    ps.startLifetime = lifetime;
    ps.rateOverTime = rate;
    ps.burstCount = burst;
    ps.maxParticles = capacity;
    o.SetActive(true);
    return ps;
  }
};

TEST_F(ParticleSystemTest, OneShotStopsEmittingAtItsDurationAndEndsWithItsLastParticle) {
  ParticleSystem& ps = Make(false, 0.5f, 0.25f, 20.0f, 5);
  EXPECT_TRUE(ps.isPlaying() && ps.isEmitting()) << "playOnAwake";
  t.Step(31);
  EXPECT_TRUE(ps.isEmitting());
  t.Step();
  EXPECT_FALSE(ps.isEmitting()) << "0.5 s have passed";
  EXPECT_TRUE(ps.isPlaying()) << "its particles still live";
  EXPECT_GT(ps.particleCount(), 0);
  int lastPlaying = 32;
  // The bound of 200 frames ends the loop even if the system never stops.
  while (ps.isPlaying() && lastPlaying < 200) {
    t.Step();
    if (ps.isPlaying()) lastPlaying = t.frame();
  }
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_EQ(ps.particleCount(), 0);
  // The last particle left the emitter in frame 32 and lives 16 frames.
  EXPECT_GE(lastPlaying, 32 + 15);
  // A lifetime of 0.25 s is 16 frames, so frame 47 or 48 is the last, depending on whether the
  // frame that completes the lifetime still counts.
  EXPECT_LE(lastPlaying, 32 + 16);
}

TEST_F(ParticleSystemTest, EmissionCounts) {
  struct Case {
    const char* what;
    bool looping;
    int capacity;
    int frames;
    int expected;  ///< live particles (lifetimes outlast the run)
    bool emitting;
  };
  // Half a second at 20/s gives 10 particles besides the burst of 5. A looping system gets through
  // two such cycles in 64 frames, which makes 30, unless its capacity is lower.
  const Case cases[] = {
      {"burst then 20/s over half a second", false, 1000, 32, 5 + 10, false},
      {"nothing after the end", false, 1000, 64, 5 + 10, false},
      {"a loop bursts again each cycle", true, 1000, 64, 2 * (5 + 10), true},
      {"capacity caps the live particles", true, 8, 64, 8, true},
  };
  for (const Case& c : cases) {
    ParticleSystem& ps = Make(c.looping, 0.5f, 10.0f, 20.0f, 5, c.capacity);
    t.Step(c.frames);
    EXPECT_EQ(ps.particleCount(), c.expected) << c.what;
    EXPECT_EQ(ps.isEmitting(), c.emitting) << c.what;
    Object::Destroy(&ps.gameObject());
    // The system is deleted at the end of this frame, before the next case makes its own.
    t.Step();
  }
}

TEST_F(ParticleSystemTest, ParticlesLeaveAlongTheConeAndStopPlayRestart) {
  ParticleSystem& ps = Make(false, 1.0f, 10.0f, 0.0f, 50);
  // Playback has begun, but the burst comes only with the first frame, so these settings still
  // apply to it. An angle of 0 sends all particles straight forward.
  ps.shapeAngle = 0.0f;
  ps.startSpeed = 2.0f;
  ps.transform().rotation(Rot::Euler(0.0f, 90.0f, 0.0f));  // forward is +x
  t.Step(32);
  ASSERT_EQ(ps.particleCount(), 50);
  for (const auto& p : ps.particles()) {
    // The frame that emits does not move them, which leaves 31 of the 32 frames: 2 * 31 / 64 =
    // 0.96875.
    EXPECT_NEAR(p.position.x, 2.0f * (31.0f / 64.0f), 1e-4f) << "the burst left at the first frame's end";
    EXPECT_NEAR(p.position.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.position.z, 0.0f, 1e-4f);
    EXPECT_NEAR(p.color.a, 1.0f - p.age / p.lifetime, 1e-5f) << "fades over its life";
  }
  ps.Stop();
  EXPECT_FALSE(ps.isEmitting());
  EXPECT_TRUE(ps.isPlaying());
  ps.Play();
  t.Step();
  EXPECT_EQ(ps.particleCount(), 100) << "a new cycle bursts again beside the old particles";
  ps.Clear();
  // Clear has removed the particles, so once emission stops nothing keeps the system playing.
  ps.Stop();
  EXPECT_FALSE(ps.isPlaying());
}

}  // namespace
}  // namespace sg
