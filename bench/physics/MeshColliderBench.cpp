// Mesh collider costs on a 2,000-triangle surface (a 40 × 25 quad sheet with waves): a ray
// cast, the refit after a vertex edit (what a jelly mesh pays every physics step; the edit
// itself is not timed), the full rebuild after a topology change, and one character
// controller move over it.
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/graphics/Mesh.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace sg {
namespace {

constexpr int kQuadsX = 40;
constexpr int kQuadsZ = 25;  // 40 × 25 × 2 = 2,000 triangles

float Wave(float x, float z) { return 0.3f * std::sin(x) * std::cos(0.7f * z); }

std::shared_ptr<Mesh> MakeSheet() {
  auto mesh = std::make_shared<Mesh>();
  std::vector<Vector3> v;
  for (int j = 0; j <= kQuadsZ; ++j)
    for (int i = 0; i <= kQuadsX; ++i) {
      const float x = -10.0f + 20.0f * i / kQuadsX;
      const float z = -6.0f + 12.0f * j / kQuadsZ;
      v.emplace_back(x, Wave(x, z), z);
    }
  std::vector<uint32_t> t;
  for (int j = 0; j < kQuadsZ; ++j)
    for (int i = 0; i < kQuadsX; ++i) {
      const auto a = static_cast<uint32_t>(j * (kQuadsX + 1) + i);
      const uint32_t b = a + 1, c = a + kQuadsX + 1, d = c + 1;
      t.insert(t.end(), {a, c, b, b, c, d});
    }
  mesh->vertices(std::move(v));
  mesh->triangles(std::move(t));
  return mesh;
}

/// A world holding the sheet as a mesh collider.
struct Sheet {
  World world;
  World::Scope scope{world};
  std::shared_ptr<Mesh> mesh = MakeSheet();
  MeshCollider* collider = nullptr;
  Sheet() {
    collider = &world.CreateObject("sheet").AddComponent<MeshCollider>();
    collider->sharedMesh(mesh);
    Physics::SyncTransforms();
  }
};

void BM_RaycastMesh2000(benchmark::State& state) {
  Sheet sheet;
  std::vector<Ray> rays;
  for (int k = 0; k < 256; ++k) {
    const float x = -9.0f + 18.0f * static_cast<float>((k * 37) % 256) / 256.0f;
    const float z = -5.0f + 10.0f * static_cast<float>((k * 101) % 256) / 256.0f;
    rays.emplace_back(Vector3(x, 5, z), Vector3(0.1f, -1, 0.05f));
  }
  size_t k = 0;
  int hits = 0;
  for (auto _ : state) {
    RaycastHit hit;
    hits += Physics::Raycast(rays[k++ & 255], hit, 10.0f) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  if (hits == 0) state.SkipWithError("no ray hit the sheet");
}
BENCHMARK(BM_RaycastMesh2000);

void BM_RefitAfterVertexEdit(benchmark::State& state) {
  Sheet sheet;
  float phase = 0.0f;
  for (auto _ : state) {
    // Move every vertex (a drag with a wide falloff; not timed), then give the mesh to the
    // collider again and let it refit.
    state.PauseTiming();
    phase += 0.01f;
    for (Vector3& p : sheet.mesh->MutableVertices()) p.y = Wave(p.x + phase, p.z);
    sheet.mesh->MarkModified();
    state.ResumeTiming();
    sheet.collider->sharedMesh(sheet.mesh);
    Physics::SyncTransforms();
  }
}
BENCHMARK(BM_RefitAfterVertexEdit);

void BM_RebuildAfterTopologyChange(benchmark::State& state) {
  Sheet sheet;
  // The same triangles with their corners rotated: a different index list every other time.
  const std::vector<uint32_t> first = sheet.mesh->triangles();
  std::vector<uint32_t> second = first;
  for (size_t i = 0; i < second.size(); i += 3) std::swap(second[i], second[i + 1]);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    sheet.mesh->triangles(flip ? second : first);
    sheet.collider->sharedMesh(sheet.mesh);
    Physics::SyncTransforms();
  }
}
BENCHMARK(BM_RebuildAfterTopologyChange);

void BM_CharacterControllerMoveOnMesh(benchmark::State& state) {
  Sheet sheet;
  SceneObject& player = sheet.world.CreateObject("player");
  player.transform().position(Vector3(-8, 2, 0));
  auto& cc = player.AddComponent<CharacterController>();
  for (int i = 0; i < 60; ++i) cc.Move(Vector3(0, -0.05f, 0));  // land first
  float dx = 0.05f;
  for (auto _ : state) {
    if (player.transform().position().x > 8.0f) dx = -0.05f;
    if (player.transform().position().x < -8.0f) dx = 0.05f;
    cc.Move(Vector3(dx, -0.05f, 0.0f));
  }
}
BENCHMARK(BM_CharacterControllerMoveOnMesh);

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
