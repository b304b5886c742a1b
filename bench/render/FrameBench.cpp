// Frame time of the headless renderer at 1280 x 720: lit spheres of about 100k triangles in
// all, a camera and a light; each iteration is one world frame finished on the GPU.
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/graphics/Camera.h"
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

void BM_Frame1280x720(benchmark::State& state) {
  const int triangles = static_cast<int>(state.range(0));
  World world;
  World::Scope scope(world);
  SurfaceOptions o;
  o.width = 1280;
  o.height = 720;
  GlRenderer& renderer = world.GetOrAddModule<GlRenderer>(o);
  if (renderer.started().HasError()) {
    state.SkipWithError(renderer.started().GetError().c_str());
    return;
  }
  SceneObject& cam = world.CreateObject("Camera");
  cam.transform().position({0.0f, 0.0f, -9.0f});
  cam.AddComponent<Camera>();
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
  world.Step(1.0f / 60.0f);  // uploads
  glFinish();
  for (auto _ : state) {
    world.Step(1.0f / 60.0f);
    glFinish();
  }
  state.counters["triangles"] = renderer.lastFrame().triangles;
}
BENCHMARK(BM_Frame1280x720)->Arg(100000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
