// Runs with SDL_AUDIODRIVER=dummy (set by the test environment): a device that opens and
// mixes into nothing.
#include "engine/audio/AudioMixerModule.h"

#include "engine/core/Log.h"
#include "engine/sound/AudioSource.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace sg {
namespace {

// Builds a clip of constant samples at 0.25. The frame count is cut to a whole number before it is
// multiplied by the channels, so every frame is complete: 5 s at 8000 Hz in stereo gives 40000
// frames and 80000 samples.
AudioClipPtr Tone(float seconds, int rate = 22050, int channels = 1) {
  return AudioClip::Create("tone", channels, rate,
                           std::vector<float>(static_cast<size_t>(seconds * static_cast<float>(rate)) *
                                                  static_cast<size_t>(channels), 0.25f));
}

// Sets an environment variable for its lifetime.
class EnvScope {
 public:
  // Keeps the name as a pointer, so the string must outlive the scope; a literal does. The old
  // value is copied before setenv, which may invalidate what getenv returned.
  EnvScope(const char* name, const char* value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old;
    setenv(name, value, 1);
  }
  // An empty optional means the variable was not set before, so it is removed again rather than
  // left as an empty string.
  ~EnvScope() {
    if (_old)
      setenv(_name, _old->c_str(), 1);
    else
      unsetenv(_name);
  }

 private:
  const char* _name;
  std::optional<std::string> _old;
};

TEST(AudioMixerModule, SourcesPlayAndStopOnTheDevice) {
  test::TestWorld t;
  // Four channels, few enough for the test to fill. No frame is stepped below, so the counts
  // change only through the calls on the source.
  auto& mixer = t.world.GetOrAddModule<AudioMixerModule>(4);
  ASSERT_TRUE(mixer.started().IsValid()) << mixer.started().GetError();
  auto& source = t.Create("Speaker").AddComponent<AudioSource>();
  source.clip = Tone(5.0f);
  source.Play();
  EXPECT_EQ(mixer.playingVoices(), 1);
  source.Play();
  EXPECT_EQ(mixer.playingVoices(), 1) << "a restart cuts off the sound it replaces";
  // Clips of other rates and layouts are converted for the device.
  source.PlayOneShot(Tone(5.0f, 8000, 2));
  source.PlayOneShot(Tone(5.0f, 48000, 1));
  EXPECT_EQ(mixer.playingVoices(), 3);
  source.PlayOneShot(Tone(5.0f));
  source.PlayOneShot(Tone(5.0f));
  EXPECT_EQ(mixer.playingVoices(), 4) << "every channel busy: the fifth sound is silent";
  EXPECT_EQ(source.playingCount(), 5) << "its timing is kept all the same";
  // One Stop ends the one-shots as well as the clip started by Play, which frees all four
  // channels.
  source.Stop();
  EXPECT_EQ(mixer.playingVoices(), 0);
}

// A clip whose device copy would be huge (a long clip at a very low rate) is refused before
// anything is allocated, once however often it is played; other clips play on.
TEST(AudioMixerModule, AClipTooLongForTheDeviceIsRefusedOnce) {
  test::TestWorld t;
  auto& mixer = t.world.GetOrAddModule<AudioMixerModule>(4);
  ASSERT_TRUE(mixer.started().IsValid()) << mixer.started().GetError();
  LogCapture log;
  auto& source = t.Create("Speaker").AddComponent<AudioSource>();
  const AudioClipPtr slow = AudioClip::Create("sounds/slow.wav", 1, 1, std::vector<float>(2'000'000, 0.25f));
  for (int i = 0; i < 3; ++i) source.PlayOneShot(slow);
  EXPECT_EQ(mixer.playingVoices(), 0);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].text.find("AudioClip \"sounds/slow.wav\" is too long to play"), std::string::npos)
      << log.lines()[0].text;
  source.PlayOneShot(Tone(1.0f));
  EXPECT_EQ(mixer.playingVoices(), 1);
}

TEST(AudioMixerModule, ADeviceThatCannotOpenLeavesTheGameSilent) {
  test::TestWorld t;
  LogCapture log;
  {
    EnvScope env("SDL_AUDIODRIVER", "no-such-driver");
    auto& mixer = t.world.GetOrAddModule<AudioMixerModule>();
    ASSERT_TRUE(mixer.started().HasError());
    EXPECT_FALSE(mixer.started().GetError().empty());
  }
  EXPECT_EQ(log.Count(LogLevel::Warning, "the sound device could not open"), 1);
  EXPECT_EQ(log.lines().size(), 1u);
  auto& source = t.Create("Speaker").AddComponent<AudioSource>();
  source.clip = Tone(0.1f);
  source.Play();
  source.PlayOneShot(Tone(0.1f));
  EXPECT_EQ(source.playingCount(), 2);
  t.Step(10);
  EXPECT_FALSE(source.isPlaying()) << "silent sounds end on time";
  EXPECT_EQ(log.lines().size(), 1u) << "silence is reported once";
}

}  // namespace
}  // namespace sg
