#include "engine/audio/AudioMixerModule.h"

#include "engine/core/Log.h"
#include "engine/io/JsonText.h"

#include <fmt/format.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace sg {
namespace {

/// Sends the process's standard error to nowhere for its lifetime: the sound library writes
/// its own lines there when no device opens, and the module says it once itself.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    _saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (_saved >= 0) ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~QuietStandardError() {
    if (_saved < 0) return;
    ::dup2(_saved, STDERR_FILENO);
    ::close(_saved);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int _saved = -1;
};

}  // namespace

AudioMixerModule::AudioMixerModule(int channels) {
  {
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      _started = Failure{SDL_GetError()};
    } else {
      _ownsSubsystem = true;
      if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        _started = Failure{Mix_GetError()};
      } else {
        Mix_QuerySpec(&_frequency, &_format, &_deviceChannels);
        _channelVoice.assign(static_cast<size_t>(Mix_AllocateChannels(std::max(1, channels))), 0);
      }
    }
  }
  if (!open()) {
    Debug::LogWarning("the sound device could not open (" + _started.GetError() + "); the game runs silent");
    if (_ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _ownsSubsystem = false;
  }
}

AudioMixerModule::~AudioMixerModule() {
  if (open()) {
    Mix_HaltChannel(-1);
    for (auto& c : _converted)
      if (c->chunk != nullptr) Mix_FreeChunk(c->chunk);
    Mix_CloseAudio();
  }
  if (_ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioMixerModule::playingVoices() const { return open() ? Mix_Playing(-1) : 0; }

AudioMixerModule::Converted* AudioMixerModule::Convert(const AudioClipPtr& clip) {
  for (auto& c : _converted)
    if (c->clip.lock() == clip) return c->chunk != nullptr ? c.get() : nullptr;
  Sweep();
  // A clip the device cannot take is noted as such (no chunk), so that it is refused once.
  const auto refuse = [&] {
    _converted.push_back(std::make_unique<Converted>());
    _converted.back()->clip = clip;
    return nullptr;
  };
  // The device's copy is counted in double before anything is allocated: a long clip at a low
  // rate grows many times over when resampled (and SDL takes lengths as int).
  constexpr double kMaxDeviceBytes = 256.0 * 1024 * 1024;
  const double deviceBytes = static_cast<double>(clip->samples()) * _frequency / clip->frequency() * _deviceChannels *
                             SDL_AUDIO_BITSIZE(_format) / 8;
  if (deviceBytes > kMaxDeviceBytes || static_cast<double>(clip->data().size()) * sizeof(float) > kMaxDeviceBytes) {
    Debug::LogError(fmt::format("AudioClip {} is too long to play ({:.0f} MiB at the device's rate, at most {:.0f})",
                                JsonText::TextExcerpt(clip->name()), deviceBytes / (1024 * 1024),
                                kMaxDeviceBytes / (1024 * 1024)));
    return refuse();
  }
  // Float samples at the clip's rate and layout, resampled to the device's by SDL.
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(clip->channels()), clip->frequency(),
                                               _format, static_cast<Uint8>(_deviceChannels), _frequency);
  if (stream == nullptr) {
    Debug::LogError("AudioClip " + JsonText::TextExcerpt(clip->name()) +
                    " cannot be converted for the device: " + SDL_GetError());
    return refuse();
  }
  auto out = std::make_unique<Converted>();
  out->clip = clip;
  const std::vector<float>& data = clip->data();
  if (!data.empty()) SDL_AudioStreamPut(stream, data.data(), static_cast<int>(data.size() * sizeof(float)));
  SDL_AudioStreamFlush(stream);
  out->bytes.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)));
  if (!out->bytes.empty()) SDL_AudioStreamGet(stream, out->bytes.data(), static_cast<int>(out->bytes.size()));
  SDL_FreeAudioStream(stream);
  if (out->bytes.empty()) return refuse();
  // The chunk borrows the bytes; freeing it leaves them to us.
  out->chunk = Mix_QuickLoad_RAW(out->bytes.data(), static_cast<Uint32>(out->bytes.size()));
  if (out->chunk == nullptr) return refuse();
  _converted.push_back(std::move(out));
  return _converted.back().get();
}

void AudioMixerModule::Sweep() {
  // Clips that no longer exist: stop what still plays their bytes, then let them go.
  std::erase_if(_converted, [this](const std::unique_ptr<Converted>& c) {
    if (!c->clip.expired()) return false;
    if (c->chunk == nullptr) return true;
    for (int ch = 0; ch < static_cast<int>(_channelVoice.size()); ++ch)
      if (Mix_Playing(ch) && Mix_GetChunk(ch) == c->chunk) Mix_HaltChannel(ch);
    Mix_FreeChunk(c->chunk);
    return true;
  });
}

int AudioMixerModule::PlayVoice(const AudioClipPtr& clip, float volume, bool loop) {
  if (!open() || !clip) return 0;
  Converted* c = Convert(clip);
  if (c == nullptr) return 0;
  // A free channel gets its volume before the sound starts on it.
  int channel = 0;
  while (channel < static_cast<int>(_channelVoice.size()) && Mix_Playing(channel) != 0) ++channel;
  if (channel == static_cast<int>(_channelVoice.size())) return 0;  // every channel busy
  Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
  if (Mix_PlayChannel(channel, c->chunk, loop ? -1 : 0) < 0) return 0;
  const int voice = _nextVoice++;
  _channelVoice[static_cast<size_t>(channel)] = voice;
  return voice;
}

void AudioMixerModule::StopVoice(int voice) {
  if (!open() || voice == 0) return;
  // A channel that has moved on to another voice keeps playing it.
  for (size_t ch = 0; ch < _channelVoice.size(); ++ch)
    if (_channelVoice[ch] == voice) {
      _channelVoice[ch] = 0;
      Mix_HaltChannel(static_cast<int>(ch));
    }
}

}  // namespace sg
