/*
 * Builds WAV files byte by byte in memory and checks what AudioClip makes of them. Well-formed
 * bytes must decode to exact float samples, and malformed ones must give an error that names the
 * clip and the reason. Clips made from samples are also encoded and decoded again, and the sound
 * assets are read from the source tree to see that they decode to short clips.
 */
#include "engine/sound/AudioClip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sg {
namespace {

// Appends the low bytes of v, lowest first, as WAV stores numbers: 8000 (0x1F40) in 4 bytes
// becomes 40 1F 00 00.
void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

// A WAV file of one format and data chunk (and a chunk to skip before them).
std::string Wav(int format, int bits, int channels, int rate, const std::string& data) {
  std::string s = "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 14 for the LIST chunk with its
  // pad byte, 24 for the fmt chunk, 8 for the data header, then the samples. Six bytes of samples
  // give 56.
  Put(s, static_cast<uint32_t>(4 + 14 + 24 + 8 + data.size()), 4);
  s += "WAVE";
  s += "LIST";
  // The size says 5 although 6 bytes follow, as the pad byte is not counted. A reader that doesn't
  // round up to even would look for "fmt " one byte early.
  Put(s, 5, 4);
  s += "junk";
  s.push_back('\0');
  s.push_back('\0');  // pad byte of the odd-sized chunk
  s += "fmt ";
  Put(s, 16, 4);
  Put(s, static_cast<uint32_t>(format), 2);
  Put(s, static_cast<uint32_t>(channels), 2);
  Put(s, static_cast<uint32_t>(rate), 4);
  Put(s, static_cast<uint32_t>(rate * channels * bits / 8), 4);
  Put(s, static_cast<uint32_t>(channels * bits / 8), 2);
  Put(s, static_cast<uint32_t>(bits), 2);
  s += "data";
  Put(s, static_cast<uint32_t>(data.size()), 4);
  return s + data;
}

// Takes ints so that values above 0x7F need no cast at the call, and keeps zero bytes, at which a
// plain C string would end.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

TEST(AudioClip, DecodesEveryWavEncoding) {
  // Each case: full scale down, zero, half scale up (two stereo frames where channels is 2).
  struct Case {
    const char* what;
    int format, bits, channels;
    std::string data;
  };
  // 8-bit samples are unsigned with zero at 0x80, while the wider integer ones are signed and
  // little-endian. The stereo case has 9 bytes at 4 per frame, so two frames remain and the last
  // byte is dropped.
  const Case cases[] = {
      {"8-bit", 1, 8, 1, Bytes({0x00, 0x80, 0xC0})},
      {"16-bit", 1, 16, 1, Bytes({0x00, 0x80, 0x00, 0x00, 0x00, 0x40})},
      {"24-bit", 1, 24, 1, Bytes({0, 0, 0x80, 0, 0, 0, 0, 0, 0x40})},
      {"32-bit", 1, 32, 1, Bytes({0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x40})},
      {"float", 3, 32, 1, Bytes({0, 0, 0x80, 0xBF, 0, 0, 0, 0, 0, 0, 0, 0x3F})},
      {"16-bit stereo, a cut frame dropped", 1, 16, 2, Bytes({0x00, 0x80, 0x00, 0x00, 0x00, 0x40, 0, 0, 0x11})},
  };
  for (const Case& c : cases) {
    const Result<AudioClipPtr> decoded = AudioClip::Decode("x", Wav(c.format, c.bits, c.channels, 8000, c.data));
    ASSERT_TRUE(decoded.IsValid()) << c.what << ": " << decoded.GetError();
    const AudioClipPtr& clip = decoded.Get();
    EXPECT_EQ(clip->channels(), c.channels) << c.what;
    EXPECT_EQ(clip->frequency(), 8000) << c.what;
    const std::vector<float> expected =
        c.channels == 1 ? std::vector<float>{-1.0f, 0.0f, 0.5f} : std::vector<float>{-1.0f, 0.0f, 0.5f, 0.0f};
    // Exact comparison works because -1, 0 and 0.5 have exact float values.
    EXPECT_EQ(clip->data(), expected) << c.what;
    // Length counts frames, not samples: the stereo case has 4 / 2 = 2 frames, so 2 / 8000 s.
    EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(expected.size() / static_cast<size_t>(c.channels)) / 8000.0f);
  }
}

TEST(AudioClip, RefusesWhatItCannotDecode) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* fragment;
  };
  // Cutting at 50 bytes keeps 12 of RIFF header, 14 of LIST and 24 of fmt, and ends just before
  // "data". The size 0xFFFFFFF8 plus an 8-byte chunk header is 0 in 32 bits, so a walk adding them
  // that way would never advance. The 9-channel case holds one whole 18-byte frame, so only the
  // channel count is at fault. 256 would become 0 if narrowed to 8 bits before the check.
  const Case cases[] = {
      {"not audio", "hello, world", "neither a WAV nor an OGG"},
      {"no data chunk", Wav(1, 16, 1, 8000, "").substr(0, 50), "without a format or a data chunk"},
      {"a chunk size that would wrap the walk to a standstill",
       "RIFF" + Bytes({0, 0, 0, 0}) + "WAVEjunk" + Bytes({0xF8, 0xFF, 0xFF, 0xFF}) + std::string(8, '\0'),
       "without a format or a data chunk"},
      {"compressed WAV", Wav(2, 4, 1, 8000, "ab"), "unsupported WAV encoding (format 2, 4 bits)"},
      {"no channels", Wav(1, 16, 0, 8000, "ab"), "no channels"},
      {"more channels than a device takes", Wav(1, 16, 9, 8000, std::string(18, '\0')),
       "a WAV file of 9 channels (at most 8)"},
      {"a channel count beyond 8 bits", Wav(1, 16, 256, 8000, "ab"), "a WAV file of 256 channels (at most 8)"},
      {"a float sample that is not a number", Wav(3, 32, 1, 8000, Bytes({0, 0, 0, 0, 0, 0, 0xC0, 0x7F})),
       "a sample that is not a number"},
      {"broken OGG", "OggS and nothing of Vorbis", "does not decode as Vorbis"},
  };
  for (const Case& c : cases) {
    const Result<AudioClipPtr> decoded = AudioClip::Decode("sounds/bad", c.bytes);
    ASSERT_TRUE(decoded.HasError()) << c.what;
    const std::string& error = decoded.GetError();
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.what << ": " << error;
    // rfind from position 0 can match only at the start, so the message must begin with the clip's
    // name.
    EXPECT_EQ(error.rfind("sounds/bad: ", 0), 0u) << error;
  }
  EXPECT_EQ(AudioClip::Create("odd", 2, 8000, {0.0f, 0.0f, 0.0f}), nullptr) << "three samples make no stereo frames";
  EXPECT_EQ(AudioClip::Create("rate", 1, 0, {0.0f}), nullptr);
  // Nine samples fill one nine-channel frame, which leaves the channel count as the reason for the
  // null.
  EXPECT_EQ(AudioClip::Create("wide", 9, 8000, std::vector<float>(9)), nullptr);
}

TEST(AudioClip, WavRoundTripAndShippedClips) {
  AudioClipPtr made = AudioClip::Create("tone", 2, 11025, {0.25f, -0.25f, 1.0f, -1.0f, 0.0f, 0.5f});
  const Result<AudioClipPtr> decoded = AudioClip::Decode("tone", made->EncodeWav());
  ASSERT_TRUE(decoded.IsValid()) << decoded.GetError();
  const AudioClipPtr& back = decoded.Get();
  EXPECT_EQ(back->channels(), 2);
  EXPECT_EQ(back->samples(), 3);
  // The tolerance is one step of a 16-bit sample, as encoding may round.
  for (size_t i = 0; i < made->data().size(); ++i) EXPECT_NEAR(back->data()[i], made->data()[i], 1.0f / 32768.0f);
  // Rounding may happen only once: encoding the decoded clip again must give identical bytes.
  EXPECT_EQ(back->EncodeWav(), made->EncodeWav()) << "a written clip reads back to the same file";

  for (const char* name : {"equip.wav", "shot.wav", "thud.wav"}) {
    // Binary mode keeps the bytes as stored, where text mode could translate line endings on
    // Windows.
    std::ifstream in(std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets" / "sounds" / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const Result<AudioClipPtr> shipped = AudioClip::Decode(name, bytes.str());
    ASSERT_TRUE(shipped.IsValid()) << shipped.GetError();
    const AudioClipPtr& clip = shipped.Get();
    EXPECT_GT(clip->length(), 0.1f) << name;
    EXPECT_LT(clip->length(), 0.3f) << name;
  }
}

}  // namespace
}  // namespace sg
