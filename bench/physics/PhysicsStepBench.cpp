// One physics step of a small busy scene: 64 boxes resting in contact on a floor (contact
// tracking every step) and 16 triggers, each overlapping a few boxes (one exact overlap query
// per trigger per step). The boxes stay awake so that every step does the same work.
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <benchmark/benchmark.h>

namespace sg {
namespace {

constexpr int kSide = 8;  // 8 × 8 boxes
constexpr float kStep = 0.02f;

void BM_PhysicsStep64RestingBoxes16Triggers(benchmark::State& state) {
  World world;
  World::Scope scope{world};
  SceneObject& floor = world.CreateObject("floor");
  floor.AddComponent<BoxCollider>().size = Vector3(40, 1, 40);
  floor.transform().position(Vector3(0, -0.5f, 0));
  std::vector<Rigidbody*> bodies;
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      SceneObject& box = world.CreateObject("box");
      box.transform().position(Vector3(1.5f * i - 6.0f, 0.5f, 1.5f * j - 6.0f));
      box.AddComponent<BoxCollider>();
      bodies.push_back(&box.AddComponent<Rigidbody>());
    }
  for (int k = 0; k < 16; ++k) {
    SceneObject& sensor = world.CreateObject("sensor");
    sensor.transform().position(Vector3(3.0f * (k % 4) - 5.25f, 0.5f, 3.0f * (k / 4) - 5.25f));
    auto& sphere = sensor.AddComponent<SphereCollider>();
    sphere.radius = 1.2f;
    sphere.isTrigger = true;
  }
  PhysicsWorld& physics = *PhysicsWorld::Current();
  for (int settle = 0; settle < 25; ++settle) physics.PhysicsStep(world, kStep);
  for (auto _ : state) {
    for (Rigidbody* b : bodies) b->WakeUp();
    physics.PhysicsStep(world, kStep);
  }
}
BENCHMARK(BM_PhysicsStep64RestingBoxes16Triggers);

}  // namespace
}  // namespace sg
