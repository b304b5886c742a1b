/*
 * Fills the registry it is given with the core's component types, one call per class, and keeps no
 * state of its own. The results of Register are dropped, so a refused name shows only in the
 * registry's error line and the types after it are still registered.
 */
#include "engine/core/CoreComponents.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Marker.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Canvas.h"
#include "engine/graphics/HudHint.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Joystick.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/OrbitCamera.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/sound/AudioSource.h"

namespace sg {

void RegisterEngineCoreComponents(ComponentRegistry& registry) {
  registry.Register<Marker>();
  registry.Register<MeshFilter>();
  registry.Register<MeshRenderer>();
  registry.Register<SkinnedMeshRenderer>();
  registry.Register<Camera>();
  registry.Register<Light>();
  registry.Register<Canvas>();
  registry.Register<PointerRaycaster>();
  registry.Register<Image>();
  registry.Register<Joystick>();
  registry.Register<OrbitCamera>();
  registry.Register<HudHint>();
  registry.Register<AudioSource>();
  registry.Register<ParticleSystem>();
  // A component type left out of this list is unknown to the registry unless another function
  // registers it.
  registry.Register<Animator>();
}

}  // namespace sg
