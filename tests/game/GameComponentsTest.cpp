/*
 * Checks that the game's components work when a level comes from JSON files instead of being built
 * in code. The fixture registers the component types and writes a build list, a level and an
 * effect template into temporary assets. One test looks up type names in the registry. The other
 * registers the build list with the world, loads the level by its listed name and steps frames
 * until the slime has struck the gate's bar.
 */
#include "game/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/Log.h"
#include "engine/io/BuildListFile.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/CollisionReceiver.h"
#include "game/GameController.h"
#include "support/ResultChecks.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

// A level as a level file writes it: sensors, joystick, one gate with a frame bar, the lists,
// and the hit effect as a template.
constexpr const char* kLevel = R"({"objects": [
  {"id": 1, "name": "Main Camera", "position": [0, 3, -6], "components": [{"type": "Camera"}]},
  {"id": 2, "name": "Slime"},
  {"id": 3, "name": "Sensor T", "parent": 2, "position": [0, 2, 0], "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [0.2, 0.2, 0.2]}}, {"type": "CollisionReceiver"}]},
  {"id": 4, "name": "Sensor B", "parent": 2, "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [0.2, 0.2, 0.2]}}, {"type": "CollisionReceiver"}]},
  {"id": 5, "name": "Sensor L", "parent": 2, "position": [-0.75, 1, 0], "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [0.2, 0.2, 0.2]}}, {"type": "CollisionReceiver"}]},
  {"id": 6, "name": "Sensor R", "parent": 2, "position": [0.75, 1, 0], "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [0.2, 0.2, 0.2]}}, {"type": "CollisionReceiver"}]},
  {"id": 7, "name": "Canvas", "components": [{"type": "Canvas"}]},
  {"id": 8, "name": "Joystick", "parent": 7, "components": [{"type": "Joystick"}]},
  {"id": 9, "name": "Gate 1", "position": [0, 0, 2], "components": [{"type": "Gate"}]},
  {"id": 10, "name": "Frame 1", "parent": 9, "position": [0, 2, 0], "components": [
    {"type": "BoxCollider", "fields": {"size": [1, 0.5, 0.2]}}]},
  {"id": 11, "name": "Ghost 1", "position": [0, 0, 2]},
  {"id": 12, "name": "Effect 1", "active": false},
  {"id": 13, "name": "Game Controller", "components": [{"type": "GameController", "fields": {
    "mainCamera": 1, "slime": 2, "colliderT": 3, "colliderB": 4, "colliderL": 5, "colliderR": 6,
    "joystick": 8, "gateList": [9], "goastList": [11], "effectList": [12],
    "hitEffectPrefab": "Hit Effect"}}]}
]})";

// GoogleTest constructs the fixture anew for each test, so every test gets its own world, registry
// and files.
class GameComponentsTest : public ::testing::Test {
 protected:
  GameComponentsTest() {
    ComponentRegistry& r = t.world.componentRegistry();
    RegisterEngineCoreComponents(r);
    RegisterPhysicsComponents(r);
    RegisterGameComponents(r);
    // These names link up: the build list's GameScene_1 points to scenes/L.json, and the level's
    // hitEffectPrefab value matches the template's file name, so rename them together.
    assets.Write("build-list.json", R"({"scenes": [{"index": 0, "name": "GameScene_1", "file": "scenes/L.json"}]})");
    assets.Write("scenes/L.json", kLevel);
    assets.Write("templates/Hit Effect.json", R"({"objects": [{"id": 1, "name": "Hit Effect"}]})");
  }
  // Declared before the world, so it is destroyed after it; the loader handed to the world
  // outlives that world.
  test::TempAssets assets;
  // 1/64 is exact in binary, so at 8 units per second the slime gains exactly 0.125 a frame
  // without rounding drift.
  test::TestWorld t{1.0f / 64.0f};
};

TEST_F(GameComponentsTest, TypesAreRegisteredByName) {
  for (const char* name : {"GameController", "CollisionReceiver", "Gate", "LaunchController", "Fade", "GateShape",
                           "GateDrop", "GhostFit", "GameHud", "PauseOverlay"})
    EXPECT_TRUE(t.world.componentRegistry().Has(name)) << name;
}

// The level file wires the controller; the run starts, meets the frame bar and recoils.
TEST_F(GameComponentsTest, LevelFromAFileRunsAndFails) {
  // An ASSERT, because loading GameScene_1 by name below depends on this registration.
  ASSERT_TRUE(test::Succeeded(BuildListFile::Register(t.world, assets.loader())));
  LogCapture log;
  t.world.LoadScene("GameScene_1");
  t.Step();
  GameController& gc = *t.world.Find("Game Controller")->GetComponent<GameController>();
  EXPECT_EQ(gc.colliderL->gameObject().name, "Sensor L");
  EXPECT_EQ(gc.goastList.size(), 1u);
  EXPECT_TRUE(gc.hitEffectPrefab);
  // The bar's near face is at z 2 - 0.1 = 1.9 and the top sensor reaches 0.1 ahead of the slime,
  // so they meet once z passes 1.8: the 15th move, to 1.875, short of the gate at 2. These 31
  // frames in all therefore include the hit but end long before the reload 3 s after it.
  t.Step(30);
  EXPECT_NE(t.world.activeScene().Find("Hit Effect"), nullptr);
  // The forward run keeps y at 0; only the recoil, which heads for y = -5 over 32 frames, takes it
  // below, and it is about halfway here.
  EXPECT_LT(t.world.Find("Slime")->transform().position().y, 0.0f);
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
}

}  // namespace
}  // namespace sg
