// Once a scene is on the GPU, drawing a frame of it allocates nothing on the calling thread.
// The global operator new is replaced in this test program to count; it counts only while a
// test asks, and only on that test's thread (the GL driver's own threads are left out).
#include "engine/core/SceneObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Canvas.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Primitives.h"
#include "engine/math/Rotation.h"
#include "engine/render/GlRenderer.h"
#include "support/ResultChecks.h"
#include "support/TestWorld.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>


namespace sg {
namespace {

TEST(FrameAllocation, ASteadyLitShadowedSceneWithAnOverlayDrawsWithoutAllocating) {
  test::TestWorld t;
  SurfaceOptions o;
  o.width = 64;
  o.height = 64;
  o.headless = true;
  GlRenderer& renderer = t.world.GetOrAddModule<GlRenderer>(o);
  ASSERT_TRUE(test::Succeeded(renderer.started()));
  SceneObject& cameraObject = t.Create("Camera");
  cameraObject.transform().position({0.0f, 5.0f, -5.0f});
  cameraObject.transform().rotation(Rot::Euler(45.0f, 0.0f, 0.0f));
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.clearFlags = CameraClearFlags::Sky;
  camera.fogEnd = 30.0f;
  Light& light = t.Create("Light").AddComponent<Light>();
  light.transform().rotation(Rot::Euler(60.0f, 20.0f, 0.0f));
  light.shadows = true;
  Primitives::CreateObject(PrimitiveType::Plane);
  SceneObject& box = Primitives::CreateObject(PrimitiveType::Cube);
  box.transform().position({0.0f, 1.0f, 0.0f});
  SceneObject& glass = Primitives::CreateObject(PrimitiveType::Sphere);
  MaterialPtr see = Material::Standard(Color(0.2f, 0.6f, 1.0f, 0.5f));
  see->transparent = true;
  glass.GetComponent<MeshRenderer>()->sharedMaterial(see);
  Primitives::CreateObject(PrimitiveType::Cube).transform().position({0.0f, 0.0f, -30.0f});  // out of view
  SceneObject& hud = t.Create("Hud");
  hud.AddComponent<Canvas>();
  SceneObject& bar = t.Create("Bar");
  bar.transform().SetParent(&hud.transform(), false);
  bar.AddComponent<Image>().color = Color(0.0f, 1.0f, 0.0f, 0.5f);
  for (int i = 0; i < 3; ++i) t.Step();  // uploads and first-use work

  test::tAllocationCount = 0;
  test::tCountAllocations = true;
  for (int i = 0; i < 3; ++i) {
    box.transform().position({0.1f * static_cast<float>(i), 1.0f, 0.0f});
    renderer.Render(t.world);
  }
  test::tCountAllocations = false;
  EXPECT_EQ(test::tAllocationCount, 0);
  EXPECT_GT(renderer.lastFrame().shadowCasters, 0);
  EXPECT_EQ(renderer.lastFrame().overlayQuads, 1);
}

}  // namespace
}  // namespace sg
