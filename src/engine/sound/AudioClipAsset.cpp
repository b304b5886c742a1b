#include "engine/sound/AudioClipAsset.h"

#include "engine/core/Log.h"
#include "engine/io/JsonText.h"
#include "engine/sound/AudioClipLibrary.h"

namespace sg {

const AudioClipPtr& AudioClipAsset::get() const {
  // The path wins over a clip made in code; a changed path loads again.
  if (path.empty()) {
    if (!_loadedFrom.empty()) {
      _clip = nullptr;
      _loadedFrom.clear();
    }
    return _clip;
  }
  if (path == _loadedFrom) return _clip;
  _loadedFrom = path;
  World* world = World::current();
  AudioClipLibrary* library = world != nullptr ? world->GetModule<AudioClipLibrary>() : nullptr;
  if (library != nullptr) {
    _clip = library->Get(path);
  } else {
    _clip = nullptr;
    Debug::LogError("AudioClip: " + JsonText::TextExcerpt(path) + " cannot be loaded: the world has no clip library");
  }
  return _clip;
}

}  // namespace sg
