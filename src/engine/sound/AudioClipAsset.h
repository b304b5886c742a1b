#pragma once
// A clip field: scene files store the clip's asset path, and the clip is loaded through the
// world's AudioClipLibrary on first use; code may assign a clip made in memory instead. Like
// a mesh made in code, such a clip is not copied by cloning or written to a scene file.
#include "engine/core/Fields.h"
#include "engine/sound/AudioClip.h"

#include <string>

namespace sg {

struct AudioClipAsset {
  AudioClipAsset() = default;
  /// Holds a clip made in code.
  AudioClipAsset(AudioClipPtr clip) : _clip(std::move(clip)) {}
  /// Holds the clip at an asset path.
  explicit AudioClipAsset(std::string assetPath) : path(std::move(assetPath)) {}

  std::string path;  ///< asset path ("sounds/shot.wav"); empty for none or a clip made in code

  /// The clip; null when there is none or its asset cannot be loaded (logged once).
  const AudioClipPtr& get() const;
  explicit operator bool() const { return get() != nullptr; }

  void VisitFields(FieldVisitor& v) { v.Field("path", path); }

 private:
  mutable AudioClipPtr _clip;
  mutable std::string _loadedFrom;  ///< the path _clip was loaded from (tried once per path)
};

}  // namespace sg
