/*
 * Tracks one main voice and a list of one-shots, and judges what still plays from the unscaled
 * clock and the clip's length, never by asking the device. The device is only told to start and
 * stop voices. Ended one-shots are pruned when another starts or when the playing state is read.
 */
#include "engine/sound/AudioSource.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/sound/AudioOutput.h"

#include <algorithm>
#include <cmath>

namespace sg {
namespace {

AudioOutput* Device() {
  World* w = World::current();
  return w != nullptr ? w->GetModule<AudioOutput>() : nullptr;
}

}  // namespace

bool AudioSource::Voice::Playing(float now) const {
  if (!clip) return false;
  // A looping clip without samples does not count as playing, which also keeps time() from taking
  // a remainder by a zero length.
  if (loop) return clip->samples() > 0;
  return now - start < clip->length();
}

AudioSource::Voice AudioSource::StartVoice(const AudioClipPtr& c, float gain, bool looping) const {
  Voice v;
  v.clip = c;
  v.start = Time::unscaledTime();
  v.loop = looping;
  // Without a device the number stays 0, and Cut then has nothing to stop.
  if (AudioOutput* out = Device()) v.device = out->PlayVoice(c, Mathf::Clamp(gain, 0.0f, 1.0f), looping);
  return v;
}

void AudioSource::Cut(Voice& voice) const {
  if (voice.device != 0) {
    if (AudioOutput* out = Device()) out->StopVoice(voice.device);
  }
  // Clearing the clip is what makes Playing return false.
  voice = Voice{};
}

void AudioSource::Prune() const {
  const float now = Time::unscaledTime();
  std::erase_if(_oneShots, [now](const Voice& v) { return !v.Playing(now); });
}

void AudioSource::Play() {
  Cut(_main);
  if (const AudioClipPtr& c = clip.get()) _main = StartVoice(c, volume, loop);
}

void AudioSource::PlayOneShot(const AudioClipAsset& oneShot, float volumeScale) {
  const AudioClipPtr& c = oneShot.get();
  if (!c) return;
  Prune();
  _oneShots.push_back(StartVoice(c, volume * volumeScale, false));
}

void AudioSource::Stop() {
  Cut(_main);
  for (Voice& v : _oneShots) Cut(v);
  _oneShots.clear();
}

bool AudioSource::isPlaying() const { return playingCount() > 0; }

int AudioSource::playingCount() const {
  Prune();
  return (_main.Playing(Time::unscaledTime()) ? 1 : 0) + static_cast<int>(_oneShots.size());
}

float AudioSource::time() const {
  const float now = Time::unscaledTime();
  if (!_main.Playing(now)) return 0.0f;
  const float t = now - _main.start;
  // A looping 2-second clip started 5 seconds ago gives 1.
  return _main.loop ? std::fmod(t, _main.clip->length()) : t;
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::VisitFields(FieldVisitor& v) {
  v.Field("clip", clip);
  v.Field("volume", volume);
  v.Field("loop", loop);
  v.Field("playOnAwake", playOnAwake);
}

}  // namespace sg
