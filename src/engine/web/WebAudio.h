#pragma once
// The sound device in the browser, on the page's Web Audio: each voice is a buffer source
// with its own gain. Browsers let a page sound only after a touch, click or key press, so
// the audio context is made at the first one; voices asked for before it do not play (the
// sources keep their timing all the same). A clip is copied to the browser once, at its
// first play, and dropped there once the clip is gone.
#include "engine/sound/AudioOutput.h"

#include <memory>
#include <vector>

namespace sg {

class WebAudio final : public AudioOutput {
 public:
  WebAudio();
  int PlayVoice(const AudioClipPtr& clip, float volume, bool loop) override;
  void StopVoice(int voice) override;

 private:
  struct Copied {
    std::weak_ptr<const AudioClip> clip;
    const AudioClip* key = nullptr;
    int id = 0;  ///< the browser's buffer
  };
  int CopyOf(const AudioClipPtr& clip);
  std::vector<Copied> _copied;
  int _nextClip = 1;
  int _nextVoice = 1;
};

}  // namespace sg
