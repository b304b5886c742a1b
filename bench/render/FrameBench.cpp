// Frame time of the headless renderer: at 1280 x 720, lit spheres of about 100k triangles in
// all, a camera and a light; at the game's 540 x 960, a gate run (a track, gates, a glossy
// slime) under the sky and fog, with the light's shadows off and on; a scene of many objects
// and few renderables, where finding what to draw is the cost. Each iteration is one world
// frame finished on the GPU (the last one: the renderer's part of the frame alone).
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Canvas.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Primitives.h"
#include "engine/math/Rotation.h"
#include "engine/render/GlRenderer.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <epoxy/gl.h>

namespace sg {
namespace {

// A world with its headless renderer at width x height and a camera at eye; renderer is null
// (the benchmark skipped) when it fails to start.
struct BenchWorld {
  BenchWorld(int width, int height, const Vector3& eye, benchmark::State& state) {
    SurfaceOptions o;
    o.width = width;
    o.height = height;
    GlRenderer& r = world.GetOrAddModule<GlRenderer>(o);
    if (r.started().HasError()) {
      state.SkipWithError(r.started().GetError().c_str());
      return;
    }
    renderer = &r;
    SceneObject& cam = world.CreateObject("Camera");
    cam.transform().position(eye);
    camera = &cam.AddComponent<Camera>();
  }
  /// Steps once for the uploads, then one frame, finished on the GPU, per iteration.
  void Run(benchmark::State& state) {
    world.Step(1.0f / 60.0f);
    glFinish();
    for (auto _ : state) {
      world.Step(1.0f / 60.0f);
      glFinish();
    }
  }

  World world;
  World::Scope scope{world};
  GlRenderer* renderer = nullptr;
  Camera* camera = nullptr;
};

void BM_Frame1280x720(benchmark::State& state) {
  const int triangles = static_cast<int>(state.range(0));
  BenchWorld b(1280, 720, {0.0f, 0.0f, -9.0f}, state);
  if (b.renderer == nullptr) return;
  World& world = b.world;
  world.CreateObject("Light").AddComponent<Light>().transform().rotation(Rot::Euler(50.0f, -30.0f, 0.0f));
  // A 5 x 4 grid of spheres, each 2 * rings * segments triangles.
  constexpr int kCount = 20;
  const int perSphere = triangles / kCount;
  const int rings = std::max(4, static_cast<int>(std::sqrt(perSphere / 4.0)));
  const int segments = std::max(4, perSphere / (2 * rings));
  for (int i = 0; i < kCount; ++i) {
    SceneObject& s = world.CreateObject("Sphere");
    s.AddComponent<MeshFilter>().sharedMesh(Primitives::CreateSphere(0.9f, rings, segments));
    s.AddComponent<MeshRenderer>().sharedMaterial(Material::Standard(Color(0.8f, 0.3f, 0.2f)));
    s.transform().position({-4.0f + 2.0f * static_cast<float>(i % 5), -3.0f + 2.0f * static_cast<float>(i / 5), 0.0f});
  }
  b.Run(state);
  state.counters["triangles"] = b.renderer->lastFrame().triangles;
}
BENCHMARK(BM_Frame1280x720)->Arg(100000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GateRun540x960(benchmark::State& state) {
  const bool shadows = state.range(0) != 0;
  BenchWorld b(540, 960, {0.0f, 3.5f, -6.0f}, state);
  if (b.renderer == nullptr) return;
  World& world = b.world;
  Camera& camera = *b.camera;
  camera.transform().rotation(Rot::Euler(25.0f, 0.0f, 0.0f));
  camera.clearFlags = CameraClearFlags::Sky;
  camera.clearColor = camera.fogColor = Color(0.85f, 0.9f, 0.95f);
  camera.fogStart = 15.0f;
  camera.fogEnd = 45.0f;
  Light& light = world.CreateObject("Light").AddComponent<Light>();
  light.transform().rotation(Rot::Euler(55.0f, -20.0f, 0.0f));
  light.shadows = shadows;

  auto add = [&](const MeshPtr& mesh, const MaterialPtr& material, const Vector3& at, const Vector3& scale) -> MeshRenderer& {
    SceneObject& s = world.CreateObject("Part");
    s.AddComponent<MeshFilter>().sharedMesh(mesh);
    MeshRenderer& r = s.AddComponent<MeshRenderer>();
    r.sharedMaterial(material);
    s.transform().position(at);
    s.transform().localScale(scale);
    return r;
  };
  const MeshPtr cube = Primitives::CreateMesh(PrimitiveType::Cube);
  add(Primitives::CreateMesh(PrimitiveType::Plane), Material::Standard(Color(0.9f, 0.9f, 0.88f)), {0.0f, 0.0f, 25.0f}, {0.6f, 1.0f, 6.0f})
      .castShadows = false;
  // Gates every 6 units: two posts and a beam.
  const MaterialPtr gate = Material::Standard(Color(0.9f, 0.3f, 0.1f));
  for (int g = 0; g < 8; ++g) {
    const float z = 4.0f + 6.0f * static_cast<float>(g);
    add(cube, gate, {-1.8f, 1.2f, z}, {0.6f, 2.4f, 0.3f});
    add(cube, gate, {1.8f, 1.2f, z}, {0.6f, 2.4f, 0.3f});
    add(cube, gate, {0.0f, 2.7f, z}, {4.2f, 0.6f, 0.3f});
  }
  const MaterialPtr slime = Material::Standard(Color(0.2f, 0.8f, 0.3f));
  slime->glossiness = 0.8f;
  slime->rimStrength = 0.5f;
  slime->translucency = 0.3f;
  add(Primitives::CreateSphere(0.5f, 24, 48), slime, {0.0f, 0.6f, 0.0f}, Vector3(1.0f));
  b.Run(state);
  state.counters["casters"] = b.renderer->lastFrame().shadowCasters;
}
BENCHMARK(BM_GateRun540x960)->ArgName("shadows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 objects in trees of ten, each with a mesh filter, of which 8 draw a
// cube, and a canvas; at a tiny size, so that the renderer's own bookkeeping shows.
void BM_RenderManyObjectsFewRenderables(benchmark::State& state) {
  BenchWorld b(32, 32, {0.0f, 0.0f, -9.0f}, state);
  if (b.renderer == nullptr) return;
  World& world = b.world;
  world.CreateObject("Light").AddComponent<Light>();
  world.CreateObject("Canvas").AddComponent<Canvas>();
  const MeshPtr cube = Primitives::CreateMesh(PrimitiveType::Cube);
  const MaterialPtr material = Material::Standard(Color(0.8f, 0.3f, 0.2f));
  constexpr int kObjects = 2000;
  Transform* parent = nullptr;
  for (int i = 0; i < kObjects; ++i) {
    SceneObject& o = world.CreateObject("Object");
    if (i % 10 == 0)
      parent = &o.transform();
    else
      o.transform().SetParent(parent, false);
    o.AddComponent<MeshFilter>();
    if (i % (kObjects / 8) != 0) continue;
    o.GetComponent<MeshFilter>()->sharedMesh(cube);
    o.AddComponent<MeshRenderer>().sharedMaterial(material);
    o.transform().position({-3.5f + static_cast<float>(i / (kObjects / 8)), 0.0f, 0.0f});
  }
  world.Step(1.0f / 60.0f);
  glFinish();
  for (auto _ : state) {
    b.renderer->Render(world);
    glFinish();
  }
  state.counters["drawCalls"] = b.renderer->lastFrame().drawCalls;
}
BENCHMARK(BM_RenderManyObjectsFewRenderables)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
