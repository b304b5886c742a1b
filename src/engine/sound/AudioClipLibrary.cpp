#include "engine/sound/AudioClipLibrary.h"

#include "engine/core/Log.h"

namespace sg {

AudioClipPtr AudioClipLibrary::Get(std::string_view assetPath) {
  if (auto it = _clips.find(assetPath); it != _clips.end()) return it->second;
  std::string error;
  AudioClipPtr clip;
  if (const Result<std::string> bytes = _assets.ReadText(assetPath); bytes.HasError())
    error = bytes.GetError();
  else
    clip = AudioClip::Decode(std::string(assetPath), bytes.Get(), error);
  if (!clip) Debug::LogError("AudioClip: " + error);
  _clips.emplace(std::string(assetPath), clip);
  return clip;
}

}  // namespace sg
