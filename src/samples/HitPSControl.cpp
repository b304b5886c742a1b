/*
 * Passes the particle system's duration to Destroy as the delay; without a particle system nothing
 * is scheduled.
 */
#include "samples/HitPSControl.h"

#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleSystem.h"

namespace sg {

void HitPSControl::Start() {
  if (const ParticleSystem* ps = gameObject().GetComponent<ParticleSystem>()) Destroy(&gameObject(), ps->duration);
}

}  // namespace sg
