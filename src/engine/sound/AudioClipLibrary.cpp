/*
 * Reads and decodes a clip when its path is first asked for, and answers later calls from the map.
 */
#include "engine/sound/AudioClipLibrary.h"

#include "engine/core/Log.h"

namespace sg {

AudioClipPtr AudioClipLibrary::Get(std::string_view assetPath) {
  if (auto it = _clips.find(assetPath); it != _clips.end()) return it->second;
  AudioClipPtr clip;
  const Result<std::string> bytes = _assets.ReadText(assetPath);
  if (bytes.HasError()) {
    Debug::LogError("AudioClip: " + bytes.GetError());
  } else if (const Result<AudioClipPtr> decoded = AudioClip::Decode(std::string(assetPath), bytes.Get());
             decoded.HasError()) {
    Debug::LogError("AudioClip: " + decoded.GetError());
  } else {
    clip = decoded.Get();
  }
  // Failures are stored as null too, so a bad path is neither read nor logged again.
  _clips.emplace(std::string(assetPath), clip);
  return clip;
}

}  // namespace sg
