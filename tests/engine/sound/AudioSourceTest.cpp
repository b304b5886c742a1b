/*
 * Tests AudioSource by stepping a test world at a fixed frame length and watching when the source
 * falls silent, how many sounds it has playing and what it asks of an output device. The fixture
 * gives each test a fresh world with one source in it. Some tests run with no device at all, so
 * play time is counted by world steps; the device test adds a recording output and compares its
 * call log. The library test writes real and damaged files to a temporary folder and counts the
 * error lines that loading them logs.
 */
#include "engine/sound/AudioSource.h"

#include "engine/core/Log.h"
#include "engine/sound/AudioClipLibrary.h"
#include "engine/sound/AudioOutput.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace sg {
namespace {

constexpr float kFrame = 1.0f / 64.0f;  // exact in binary: a 0.25 s clip lasts 16 frames

// A quarter of a second of silence at 1 kHz.
AudioClipPtr QuarterSecond(const char* name = "quarter") { return AudioClip::Create(name, 1, 1000, std::vector<float>(250)); }

// A device that records what it was asked.
struct FakeOutput final : AudioOutput {
  // Plays and stops share one list, so their relative order can be checked; a stop records volume
  // 0.
  struct Call {
    std::string what;
    int voice;
    float volume;
  };
  std::vector<Call> calls;
  // Voice numbers rise from 1 and are not reused, so a stop in the log names exactly one earlier
  // play.
  int next = 1;
  int PlayVoice(const AudioClipPtr&, float volume, bool) override {
    calls.push_back({"play", next, volume});
    return next++;
  }
  void StopVoice(int voice) override { calls.push_back({"stop", voice, 0.0f}); }
};

class AudioSourceTest : public ::testing::Test {
 protected:
  test::TestWorld t{kFrame};
  // Must stay declared after t: members are initialised in declaration order, and this one is
  // created inside that world.
  AudioSource& source = t.Create("Speaker").AddComponent<AudioSource>();
  // Frames stepped until the source falls silent (limit + 1 when it never does).
  int FramesUntilSilent(int limit) {
    // Steps before it checks, so the result counts the frame in which the sound ended, and a
    // source already silent on entry still gives 1.
    for (int f = 1; f <= limit; ++f) {
      t.Step();
      if (!source.isPlaying()) return f;
    }
    return limit + 1;
  }
};

TEST_F(AudioSourceTest, OwnClipPlaysForItsLengthInUnscaledTime) {
  struct Case {
    const char* what;
    float timeScale;
    bool loop;
    int silentAfter;  ///< frames
  };
  // The looping case expects 101 because the helper is called with a limit of 100 and returns
  // limit + 1.
  const Case cases[] = {
      {"normal time", 1.0f, false, 16},
      {"slow motion does not stretch a sound", 0.25f, false, 16},
      {"paused game", 0.0f, false, 16},
      {"looping", 1.0f, true, 101},
  };
  for (const Case& c : cases) {
    source.clip = QuarterSecond();
    source.loop = c.loop;
    t.world.clock().timeScale = c.timeScale;
    source.Play();
    EXPECT_TRUE(source.isPlaying()) << c.what;
    EXPECT_EQ(FramesUntilSilent(100), c.silentAfter) << c.what;
    source.Stop();
    EXPECT_FALSE(source.isPlaying()) << c.what;
  }
}

TEST_F(AudioSourceTest, PlayRestartsTheOwnClipWhileOneShotsOverlap) {
  source.clip = QuarterSecond();
  source.Play();
  // 8 frames of 1/64 s are 0.125 s, half of the clip.
  t.Step(8);
  EXPECT_FLOAT_EQ(source.time(), 0.125f);
  source.PlayOneShot(QuarterSecond("shot"));
  source.PlayOneShot(QuarterSecond("shot"), 0.5f);
  EXPECT_EQ(source.playingCount(), 3) << "one-shots overlap the own clip and each other";
  source.Play();
  EXPECT_EQ(source.playingCount(), 3) << "Play cuts off only the own clip";
  EXPECT_FLOAT_EQ(source.time(), 0.0f);
  // No frame passes between the one-shots and the second Play, so all three have their full 16
  // frames left.
  t.Step(16);
  EXPECT_EQ(source.playingCount(), 0) << "the restarted clip and the one-shots all end 16 frames on";
  source.PlayOneShot(AudioClipAsset());
  source.clip = AudioClipAsset();
  source.Play();
  EXPECT_FALSE(source.isPlaying()) << "nothing to play";
}

TEST_F(AudioSourceTest, DeviceVoicesFollowTheSource) {
  auto& out = t.world.GetOrAddModule<FakeOutput>();
  source.clip = QuarterSecond();
  source.volume = 0.8f;
  source.Play();
  source.Play();
  source.PlayOneShot(QuarterSecond(), 0.5f);
  source.Stop();
  std::vector<std::string> log;
  for (const auto& c : out.calls) log.push_back(c.what + " " + std::to_string(c.voice));
  // The second Play stops voice 1 before starting voice 2; Stop then ends the own clip and the
  // one-shot, voices 2 and 3.
  EXPECT_EQ(log, (std::vector<std::string>{"play 1", "stop 1", "play 2", "play 3", "stop 2", "stop 3"}));
  EXPECT_FLOAT_EQ(out.calls[0].volume, 0.8f);
  // Entry 3 is "play 3": 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(out.calls[3].volume, 0.4f) << "a one-shot plays at volume times its scale";
}

TEST_F(AudioSourceTest, ClipsComeFromTheLibraryByAssetPath) {
  test::TempAssets assets;
  assets.Write("sounds/quarter.wav", QuarterSecond()->EncodeWav());
  assets.Write("sounds/broken.wav", "RIFF....WAVE");
  std::string wide = AudioClip::Create("wide", 8, 1000, std::vector<float>(512))->EncodeWav();
  // The count is stored low byte first: 0 + 1 * 256.
  wide[22] = 0;  // the channel count: 256, more than any device takes
  wide[23] = 1;
  assets.Write("sounds/wide.wav", wide);
  ASSERT_EQ(::mkfifo((assets.root / "sounds" / "pipe.wav").c_str(), 0600), 0);  // read, it would block
  LogCapture log;
  source.clip = AudioClipAsset("sounds/quarter.wav");
  source.Play();
  EXPECT_FALSE(source.isPlaying()) << "no library: nothing plays";
  EXPECT_EQ(log.Count(LogLevel::Error, "the world has no clip library"), 1);

  t.world.GetOrAddModule<AudioClipLibrary>(assets.loader());
  source.clip = AudioClipAsset("sounds/quarter.wav");
  source.Play();
  EXPECT_EQ(FramesUntilSilent(100), 16);
  for (const char* path :
       {"sounds/missing.wav", "sounds/broken.wav", "sounds/wide.wav", "sounds/pipe.wav", "../outside.wav"}) {
    source.clip.path = path;
    // Repeated plays show that a failed clip is not reported again.
    for (int i = 0; i < 3; ++i) source.Play();
    EXPECT_FALSE(source.isPlaying()) << path;
  }
  // Five failing paths in the loop plus the earlier play without a library make 6.
  EXPECT_EQ(log.Count(LogLevel::Error, "AudioClip: "), 6) << "one line per clip that fails, however often it is played";
  EXPECT_EQ(log.Count(LogLevel::Error, "sounds/wide.wav: a WAV file of 256 channels (at most 8)"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "sounds/pipe.wav: is not a regular file"), 1);
}

TEST_F(AudioSourceTest, PlayOnAwakeAndDisabling) {
  SceneObject& o = t.Create("Ambience");
  // Inactive while it is set up, so the clip and playOnAwake are in place before activation starts
  // the sound.
  o.SetActive(false);
  auto& s = o.AddComponent<AudioSource>();
  s.clip = QuarterSecond();
  s.playOnAwake = true;
  o.SetActive(true);
  EXPECT_TRUE(s.isPlaying());
  o.SetActive(false);
  EXPECT_FALSE(s.isPlaying()) << "a disabled source falls silent";
}

}  // namespace
}  // namespace sg
