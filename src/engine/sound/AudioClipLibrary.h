#pragma once
// Clips read from the asset folder by asset path ("sounds/shot.wav"), decoded on first use
// and kept for the life of the world. Clip fields of components resolve through it.
#include "engine/core/World.h"
#include "engine/io/AssetLoader.h"
#include "engine/sound/AudioClip.h"

#include <map>
#include <string>
#include <string_view>

namespace sg {

class AudioClipLibrary final : public WorldModule {
 public:
  explicit AudioClipLibrary(AssetLoader assets) : _assets(std::move(assets)) {}

  /// The clip at the asset path; null with one error line (the first time only) when it
  /// cannot be read or decoded.
  AudioClipPtr Get(std::string_view assetPath);

 private:
  AssetLoader _assets;
  std::map<std::string, AudioClipPtr, std::less<>> _clips;  ///< null entries: paths that failed
};

}  // namespace sg
