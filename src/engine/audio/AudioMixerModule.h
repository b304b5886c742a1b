#pragma once
// The sound device on SDL2_mixer: audio sources' voices become mixer channels. A device that
// cannot open (headless without SDL_AUDIODRIVER=dummy, no sound card) logs one error line
// and the world runs silent; the sources keep their timing either way. Clips are converted
// to the device's format once, on their first play, and kept while the clip lives.
#include "engine/core/Result.h"
#include "engine/sound/AudioOutput.h"

#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace sg {

class AudioMixerModule final : public AudioOutput {
 public:
  /// Opens the device (44.1 kHz stereo) with channels voices.
  explicit AudioMixerModule(int channels = 32);
  ~AudioMixerModule() override;
  AudioMixerModule(const AudioMixerModule&) = delete;
  AudioMixerModule& operator=(const AudioMixerModule&) = delete;

  /// Whether the device opened, or why it did not (the module then plays nothing).
  const Result<void>& started() const { return _started; }
  /// Voices sounding on the device now.
  int playingVoices() const;

  int PlayVoice(const AudioClipPtr& clip, float volume, bool loop) override;
  void StopVoice(int voice) override;

 private:
  struct Converted {
    std::weak_ptr<const AudioClip> clip;
    std::vector<unsigned char> bytes;
    Mix_Chunk* chunk = nullptr;
  };
  Converted* Convert(const AudioClipPtr& clip);
  void Sweep();
  bool open() const { return _started.IsValid(); }

  Result<void> _started;
  bool _ownsSubsystem = false;
  int _frequency = 0;
  unsigned short _format = 0;
  int _deviceChannels = 0;
  std::vector<int> _channelVoice;  ///< voice number last started on each mixer channel
  int _nextVoice = 1;
  std::vector<std::unique_ptr<Converted>> _converted;
};

}  // namespace sg
