/*
 * Turns WAV or OGG Vorbis bytes into a clip of interleaved float samples, and writes a clip back
 * as a 16-bit WAV. Decode picks a reader by the leading bytes; the reader fills a Pcm, whose
 * samples are moved into the new clip. A reader's failure comes back as a text that Decode
 * prefixes with the clip's name, while Create, which takes finished samples, logs the problem and
 * returns null.
 */
#include "engine/sound/AudioClip.h"

#include "engine/core/Log.h"
#include "engine/io/JsonText.h"

#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sg {
namespace {

// Little-endian on any host. The top byte is widened to unsigned first, as 128 or more shifted by
// 24 does not fit a signed int.
uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Decoded sound: interleaved samples in [-1, 1].
struct Pcm {
  int channels = 0;
  int frequency = 0;  ///< Hz
  std::vector<float> samples;
};

// RIFF/WAVE: walk the chunks for "fmt " and "data"; other chunks (lists, cue points) are skipped.
Result<Pcm> DecodeWav(std::string_view bytes) {
  Pcm pcm;
  int& channels = pcm.channels;
  int& frequency = pcm.frequency;
  std::vector<float>& out = pcm.samples;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // Zero and null mean "not seen yet" and are tested only after the walk, so the two chunks may
  // come in either order.
  int format = 0, bits = 0;
  const unsigned char* data = nullptr;
  size_t dataSize = 0;
  // Starts past "RIFF", the size and "WAVE". The condition leaves room for a chunk header, so n -
  // at - 8 below cannot wrap.
  for (size_t at = 12; at + 8 <= n;) {
    const uint32_t size = U32(b + at + 4);
    const unsigned char* body = b + at + 8;
    const size_t avail = std::min<size_t>(size, n - at - 8);
    if (std::memcmp(b + at, "fmt ", 4) == 0 && avail >= 16) {
      format = U16(body);
      channels = U16(body + 2);
      frequency = static_cast<int>(U32(body + 4));
      bits = U16(body + 14);
      if (format == 0xFFFE && avail >= 26) format = U16(body + 24);  // extensible: the sub-format's tag
    } else if (std::memcmp(b + at, "data", 4) == 0) {
      data = body;
      dataSize = avail;  // a truncated file keeps what it has
    }
    // An odd chunk is followed by a pad byte: size 5 steps on by 8 + 5 + 1 = 14.
    at += 8 + static_cast<size_t>(size) + (size & 1u);  // in size_t: a size near 2^32 must not wrap to a step of 0
  }
  if (format == 0 || data == nullptr) return Failure{"a WAV file without a format or a data chunk"};
  const bool integer = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool ieee = format == 3 && bits == 32;
  if (!integer && !ieee)
    return Failure{"unsupported WAV encoding (format " + std::to_string(format) + ", " + std::to_string(bits) +
                   " bits)"};
  // A rate of 2^31 or more turned negative in the cast to int and is refused here too.
  if (channels <= 0 || frequency <= 0) return Failure{"a WAV file with no channels or no sample rate"};
  if (channels > AudioClip::kMaxChannels)
    return Failure{"a WAV file of " + std::to_string(channels) + " channels (at most " +
                   std::to_string(AudioClip::kMaxChannels) + ")"};
  const size_t width = static_cast<size_t>(bits / 8);
  // Whole frames only: 11 bytes of 16-bit stereo make 5 samples, 2 frames, so 4 samples are kept.
  const size_t count = dataSize / width / static_cast<size_t>(channels) * static_cast<size_t>(channels);
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = data + i * width;
    float v = 0.0f;
    if (ieee) {
      const uint32_t u = U32(p);
      std::memcpy(&v, &u, sizeof v);
      // Refused here because the clamp below would let it through; infinities do end up at -1 or
      // 1.
      if (std::isnan(v)) return Failure{"a float WAV file with a sample that is not a number"};
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 gives -1, 255 about 0.992.
      v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
    } else if (bits == 24) {
      // The three bytes go to the top of the word so that the shift back extends the sign: FF FF
      // FF becomes -1.
      const int32_t s = static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24)) >> 8;
      v = static_cast<float>(s) / 8388608.0f;
    } else {
      v = static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
    }
    out[i] = std::clamp(v, -1.0f, 1.0f);
  }
  return pcm;
}

Result<Pcm> DecodeOgg(std::string_view bytes) {
  Pcm out;
  short* decoded = nullptr;
  const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &out.channels, &out.frequency, &decoded);
  // On success the library hands over a malloc'd buffer, which each path below must free.
  if (frames < 0 || decoded == nullptr) return Failure{"an OGG file that does not decode as Vorbis"};
  if (out.channels > AudioClip::kMaxChannels) {
    std::free(decoded);
    return Failure{"an OGG file of " + std::to_string(out.channels) + " channels (at most " +
                   std::to_string(AudioClip::kMaxChannels) + ")"};
  }
  // The frame count is per channel, so it is multiplied by the channels to get the interleaved
  // length.
  out.samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(out.channels));
  for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = static_cast<float>(decoded[i]) / 32768.0f;
  std::free(decoded);
  return out;
}

}  // namespace

AudioClipPtr AudioClip::Create(std::string name, int channels, int frequency, std::vector<float> samples) {
  // The channel test comes first, so the remainder never divides by zero. An empty sample list
  // passes.
  if (channels <= 0 || channels > kMaxChannels || frequency <= 0 ||
      samples.size() % static_cast<size_t>(channels) != 0) {
    Debug::LogError("AudioClip " + JsonText::TextExcerpt(name) + ": " + std::to_string(samples.size()) +
                    " samples do not make frames of " + std::to_string(channels) + " channels at " +
                    std::to_string(frequency) + " Hz");
    return nullptr;
  }
  return AudioClipPtr(new AudioClip(std::move(name), channels, frequency, std::move(samples)));
}

Result<AudioClipPtr> AudioClip::Decode(std::string name, std::string_view bytes) {
  Result<Pcm> pcm = Failure{"neither a WAV nor an OGG file"};
  // The length is tested before substr, which throws when its start lies past the end; DecodeWav
  // also relies on these 12 bytes.
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE")
    pcm = DecodeWav(bytes);
  else if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS")
    pcm = DecodeOgg(bytes);
  if (pcm.HasError()) return Failure{name + ": " + pcm.GetError()};
  Pcm& p = pcm.Get();
  return AudioClipPtr(new AudioClip(std::move(name), p.channels, p.frequency, std::move(p.samples)));
}

std::string AudioClip::EncodeWav() const {
  const uint32_t dataSize = static_cast<uint32_t>(_data.size() * 2);
  std::string out;
  out.reserve(44 + dataSize);
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
  };
  auto u16 = [&](uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFFu));
    out.push_back(static_cast<char>((v >> 8) & 0xFFu));
  };
  const uint32_t ch = static_cast<uint32_t>(_channels), rate = static_cast<uint32_t>(_frequency);
  out += "RIFF";
  // The bytes after this field: 4 for "WAVE", 24 for the format chunk, 8 for the data header, then
  // the samples.
  u32(36 + dataSize);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(ch);
  u32(rate);
  // Bytes per second, then bytes per frame: 44,100 Hz stereo gives 176,400 and 4.
  u32(rate * ch * 2);
  u16(ch * 2);
  u16(16);
  out += "data";
  u32(dataSize);
  // Scaled as the reader scales 16-bit samples, so a clip read from 16 bits is written back to the same bits.
  for (float v : _data) {
    // Full scale is lopsided: -1 gives -32768, which fits, but 1 gives 32768 and is cut to 32767.
    const long s = std::clamp(std::lround(std::clamp(v, -1.0f, 1.0f) * 32768.0f), -32768L, 32767L);
    u16(static_cast<uint16_t>(static_cast<int16_t>(s)));
  }
  return out;
}

}  // namespace sg
