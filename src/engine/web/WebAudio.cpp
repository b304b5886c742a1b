/*
 * Plays clips through the browser's Web Audio, with C++ handing out clip and voice numbers and the
 * page's script keeping the matching buffers and sources in maps. The audio context appears only
 * after a user gesture, and until it runs PlayVoice returns 0. PlayVoice gets the clip's buffer
 * from CopyOf, which uploads the samples the first time, then starts a new source under a fresh
 * voice number that StopVoice can later cut off.
 */
#include "engine/web/WebAudio.h"

#include <emscripten/emscripten.h>

#include <algorithm>

namespace sg {
namespace {

// The page's side: Module.slimegateAudio holds the context, the buffers, the voices and a
// count of the voices played.
// clang-format off
EM_JS(void, web_audio_listen, (), {
  // Only events that count as the person's activation may start sound (a touch counts once
  // it ends); earlier ones would only earn a console warning.
  const start = function() {
    // A browser without userActivation skips this test and goes on to try.
    if (navigator.userActivation && !navigator.userActivation.isActive) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!Module.slimegateAudio) Module.slimegateAudio = {context: new Context(), buffers: new Map(), voices: new Map()};
    const context = Module.slimegateAudio.context;
    // The listeners stay in place, so a later gesture also wakes a context that has been suspended
    // since.
    if (context.state !== 'running') context.resume();
  };
  for (const type of ['mousedown', 'pointerup', 'touchend', 'keydown']) document.addEventListener(type, start, true);
});

EM_JS(int, web_audio_running, (), {
  const audio = Module.slimegateAudio;
  return audio && audio.context.state === 'running' ? 1 : 0;
});

EM_JS(void, web_audio_copy, (int id, const float* samples, int frames, int channels, int rate), {
  const audio = Module.slimegateAudio;
  const buffer = audio.context.createBuffer(channels, frames, rate);
  for (let c = 0; c < channels; ++c) {
    const out = buffer.getChannelData(c);
    // samples is a byte address while HEAPF32 is indexed in floats, hence the shift by 2. For
    // stereo, channel 1 starts at offset 1 and reads 1, 3, 5 and so on.
    for (let i = 0, at = (samples >> 2) + c; i < frames; ++i, at += channels) out[i] = HEAPF32[at];
  }
  audio.buffers.set(id, buffer);
});

EM_JS(void, web_audio_drop, (int id), {
  if (Module.slimegateAudio) Module.slimegateAudio.buffers.delete(id);
});

EM_JS(void, web_audio_play, (int id, int voice, float volume, int loop), {
  const audio = Module.slimegateAudio;
  const source = audio.context.createBufferSource();
  source.buffer = audio.buffers.get(id);
  source.loop = loop !== 0;
  const gain = audio.context.createGain();
  gain.gain.value = volume;
  source.connect(gain).connect(audio.context.destination);
  audio.voices.set(voice, source);
  source.onended = function() {
    // After web_audio_stop the entry is already gone, so this cleans up only voices that ran out
    // by themselves.
    if (audio.voices.get(voice) === source) audio.voices.delete(voice);
  };
  source.start();
  audio.played = (audio.played || 0) + 1;
});

EM_JS(void, web_audio_stop, (int voice), {
  const audio = Module.slimegateAudio;
  const source = audio && audio.voices.get(voice);
  if (!source) return;
  audio.voices.delete(voice);
  source.stop();
});
// clang-format on

}  // namespace

WebAudio::WebAudio() { web_audio_listen(); }

int WebAudio::CopyOf(const AudioClipPtr& clip) {
  // Clips that are gone leave the browser too.
  std::erase_if(_copied, [](const Copied& c) {
    // The sweep has to come before the search below: a new clip may be allocated at a dead clip's
    // address, and its key would then match the old buffer.
    if (!c.clip.expired()) return false;
    web_audio_drop(c.id);
    return true;
  });
  for (const Copied& c : _copied)
    if (c.key == clip.get()) return c.id;
  const int id = _nextClip++;
  web_audio_copy(id, clip->data().data(), clip->samples(), clip->channels(), clip->frequency());
  // The weak pointer lets the clip die while it is listed; the raw pointer serves only for
  // comparison.
  _copied.push_back({clip, clip.get(), id});
  return id;
}

int WebAudio::PlayVoice(const AudioClipPtr& clip, float volume, bool loop) {
  // web_audio_copy and web_audio_play use the context without testing for it, so the running check
  // must come first. Web Audio refuses a buffer of zero frames, which is why an empty clip stops
  // here too.
  if (!clip || clip->samples() == 0 || web_audio_running() == 0) return 0;
  const int voice = _nextVoice++;
  web_audio_play(CopyOf(clip), voice, std::clamp(volume, 0.0f, 1.0f), loop ? 1 : 0);
  return voice;
}

void WebAudio::StopVoice(int voice) {
  if (voice > 0) web_audio_stop(voice);
}

}  // namespace sg
