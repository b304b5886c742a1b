#pragma once
// A sound: interleaved samples in [-1, 1] at a sample rate, immutable once made. Clips come
// from WAV or OGG files (through AudioClipLibrary) or are made from samples in code; the
// device backend converts them to its own format when it first plays them.
#include "engine/core/Result.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  /// Most channels a clip may have (7.1 sound): what the device's converter takes.
  static constexpr int kMaxChannels = 8;

  /// A clip of samples (channels interleaved, frames = samples.size() / channels); null with
  /// an error line when the layout is impossible (no channels or more than kMaxChannels, a zero
  /// rate, a cut frame).
  static AudioClipPtr Create(std::string name, int channels, int frequency, std::vector<float> samples);
  /// Decodes a WAV file (PCM of 8, 16, 24 or 32 bits, or 32-bit float) or an OGG Vorbis
  /// file, told apart by their first bytes (never null); an error naming the clip when it
  /// cannot (more than kMaxChannels channels among the reasons).
  static Result<AudioClipPtr> Decode(std::string name, std::string_view bytes);
  /// The clip as a 16-bit PCM WAV file.
  std::string EncodeWav() const;

  const std::string& name() const { return _name; }
  int channels() const { return _channels; }
  /// Sample frames per second.
  int frequency() const { return _frequency; }
  /// Sample frames (one value per channel each).
  int samples() const { return static_cast<int>(_data.size()) / _channels; }
  /// Seconds.
  float length() const { return static_cast<float>(samples()) / static_cast<float>(_frequency); }
  /// Interleaved samples in [-1, 1].
  const std::vector<float>& data() const { return _data; }

 private:
  AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
      : _name(std::move(name)), _channels(channels), _frequency(frequency), _data(std::move(samples)) {}
  std::string _name;
  int _channels;
  int _frequency;
  std::vector<float> _data;
};

}  // namespace sg
