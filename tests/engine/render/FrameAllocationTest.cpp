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

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
}  // namespace

// The compiler sees free() under the replaced delete and takes it for a mismatch with new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (tCounting) ++tAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Every other plain form too, so that no allocation made by one allocator (a sanitizer's, say)
// is ever freed by the other.
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (tCounting) ++tAllocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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

  tAllocations = 0;
  tCounting = true;
  for (int i = 0; i < 3; ++i) {
    box.transform().position({0.1f * static_cast<float>(i), 1.0f, 0.0f});
    renderer.Render(t.world);
  }
  tCounting = false;
  EXPECT_EQ(tAllocations, 0);
  EXPECT_GT(renderer.lastFrame().shadowCasters, 0);
  EXPECT_EQ(renderer.lastFrame().overlayQuads, 1);
}

}  // namespace
}  // namespace sg
