#pragma once
// Registration of the sound, particle and animator components (call once at start; see
// ComponentRegistry).
namespace sg {

class ComponentRegistry;

/// Registers AudioSource, ParticleSystem and Animator.
void RegisterSoundFxComponents(ComponentRegistry& registry);

}  // namespace sg
