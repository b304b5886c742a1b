#pragma once
// Plays clips at the position of its object: its own clip (restarted by Play, so a sound
// still playing on it is cut off) and any number of one-shot clips that overlap whatever
// else plays on it. What is playing, and until when, is kept here in unscaled time, so the
// state is the same with a sound device, without one, or with a device that failed to open.
#include "engine/core/Component.h"
#include "engine/sound/AudioClipAsset.h"

#include <vector>

namespace sg {

class AudioSource final : public Component {
 public:
  AudioClipAsset clip;       ///< the source's own clip, played by Play
  float volume = 1.0f;       ///< [0, 1], applied when a sound starts
  bool loop = false;         ///< the own clip repeats until Stop
  bool playOnAwake = false;  ///< Play each time the component becomes enabled (first: when it comes alive)

  /// Plays the own clip from its start, cutting off the own clip if it still plays
  /// (one-shots go on). Nothing happens without a clip.
  void Play();
  /// Plays clip once at volume × volumeScale, overlapping every sound already playing here.
  void PlayOneShot(const AudioClipAsset& oneShot, float volumeScale = 1.0f);
  /// Cuts off everything playing on this source.
  void Stop();
  /// Whether the own clip or a one-shot is still sounding (a sound ends once its length has
  /// passed in unscaled time; a looping own clip plays until Stop).
  bool isPlaying() const;
  /// Sounds playing now: the own clip (when it plays) and the one-shots.
  int playingCount() const;
  /// Seconds into the own clip (0 when it does not play); loops wrap.
  float time() const;

  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "AudioSource"; }

 private:
  struct Voice {
    AudioClipPtr clip;
    float start = 0.0f;  ///< unscaled time when it started
    bool loop = false;
    int device = 0;      ///< the device's voice number; 0 when silent
    bool Playing(float now) const;
  };
  Voice StartVoice(const AudioClipPtr& c, float gain, bool looping) const;
  void Cut(Voice& voice) const;
  void Prune() const;

  Voice _main;                            ///< the own clip; no clip when it does not play
  mutable std::vector<Voice> _oneShots;   ///< kept only while they sound
};

}  // namespace sg
