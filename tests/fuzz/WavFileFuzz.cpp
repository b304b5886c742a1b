// WAV files: a clear error, or a clip of whole frames with samples in [-1, 1] that our own 16-bit
// writer writes and reads back to the same file. OGG files go to stb's Vorbis decoder, which is
// not built for fuzzing; they are left out here.
#include "FuzzCheck.h"
#include "engine/sound/AudioClip.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace sg;
  fuzz::Quiet();
  const std::string_view bytes = fuzz::Text(data, size);
  if (bytes.substr(0, 4) == "OggS") return 0;
  const Result<AudioClipPtr> decoded = AudioClip::Decode("sounds/fuzz.wav", bytes);
  if (decoded.HasError()) {
    fuzz::CheckErrorLine(decoded.GetError());
    return 0;
  }
  const AudioClip& clip = *decoded.Get();
  fuzz::Check(clip.channels() > 0 && clip.frequency() > 0, "a clip without channels or a rate");
  fuzz::Check(clip.data().size() % static_cast<size_t>(clip.channels()) == 0, "a clip with a cut frame");
  for (float v : clip.data()) fuzz::Check(v >= -1.0f && v <= 1.0f, "a sample outside [-1, 1]");

  const std::string written = clip.EncodeWav();
  const Result<AudioClipPtr> reread = AudioClip::Decode("sounds/fuzz.wav", written);
  fuzz::Check(reread.IsValid(), "our own WAV file does not read back");
  fuzz::Check(reread.Get()->channels() == clip.channels() && reread.Get()->frequency() == clip.frequency(),
              "our own WAV file reads back with another layout");
  fuzz::Check(reread.Get()->EncodeWav() == written, "our own WAV file changes when read back and written again");
  return 0;
}
