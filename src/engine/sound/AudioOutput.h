#pragma once
// The sound device as audio sources see it. A world without one runs silent: sources keep
// their timing (what is playing, and until when) all the same. Voices are numbered by the
// device; 0 means "not playing" (no device, no free channel).
#include "engine/core/World.h"
#include "engine/sound/AudioClip.h"

namespace sg {

class AudioOutput : public WorldModule {
 public:
  /// Starts the clip on a voice of its own at volume in [0, 1], looping until stopped when
  /// asked; returns its number, or 0 when it cannot play.
  virtual int PlayVoice(const AudioClipPtr& clip, float volume, bool loop) = 0;
  /// Cuts a voice off; a voice that has ended (or 0) is ignored.
  virtual void StopVoice(int voice) = 0;
};

}  // namespace sg
