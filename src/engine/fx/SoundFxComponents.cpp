/*
 * Adds the audio source, particle system and animator types to the registry passed in, keeping no
 * state of its own.
 */
#include "engine/fx/SoundFxComponents.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/sound/AudioSource.h"

namespace sg {

void RegisterSoundFxComponents(ComponentRegistry& registry) {
  registry.Register<AudioSource>();
  registry.Register<ParticleSystem>();
  registry.Register<Animator>();
}

}  // namespace sg
