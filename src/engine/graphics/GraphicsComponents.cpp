/*
 * Hands each concrete component type listed below to the given registry, one Register call per
 * type, and keeps no state of its own. Graphic is abstract and so is not listed; its concrete
 * classes Image and Joystick are registered in their own right.
 */
#include "engine/graphics/GraphicsComponents.h"

#include "engine/core/ComponentRegistry.h"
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

namespace sg {

void RegisterGraphicsComponents(ComponentRegistry& registry) {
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
}

}  // namespace sg
