/*
 * Drives a character controller through fixed frames and checks where its capsule ends up against
 * floors and a wall. In the walking tests a Walker calls Move from its Update, so stepping the
 * world is what moves the player; the last test has no Walker and calls Move itself. Floor
 * surfaces lie at y = 0 and the capsule reaches 1 below its position, so position y minus 1 is the
 * height of its lowest point.
 */
#include "engine/physics/CharacterController.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace sg {
namespace {

using test::PrintTo;

// Moves its controller every frame by (down × 3 + walk) × frame time, as a first-person walker.
struct Walker : Component {
  Vector3 walk{0.0f};  ///< units per second
  void Update() override {
    GetController().Move((Vector3(0, -3, 0) + walk) * Time::deltaTime());
  }
  // The object must have a CharacterController by the first Update.
  CharacterController& GetController() { return *gameObject().GetComponent<CharacterController>(); }
};

struct FallCase {
  const char* name;
  bool meshFloor;  ///< a 2,000-triangle grid surface instead of a box
  Vector3 walk;
};

class Falling : public ::testing::TestWithParam<FallCase> {};

TEST_P(Falling, SinksAtThreeUnitsPerSecondUntilTheFloorStopsIt) {
  const FallCase& c = GetParam();
  test::TestWorld t;
  SceneObject& floor = t.Create("floor");
  if (c.meshFloor) {
    floor.AddComponent<MeshCollider>().sharedMesh(test::MakeGrid(32, 20.0f));  // 2,048 triangles
  } else {
    // Half the box's height of 1 down, which puts its top at y = 0 like the mesh floor, so both
    // kinds share the same expectations.
    floor.transform().position(Vector3(0, -0.5f, 0));
    floor.AddComponent<BoxCollider>().size = Vector3(40, 1, 40);
  }
  SceneObject& player = t.Create("player");
  player.transform().position(Vector3(0.3f, 4, 0.2f));  // capsule from y = 3 to y = 5
  auto& cc = player.AddComponent<CharacterController>();
  player.AddComponent<Walker>().walk = c.walk;

  t.Step(30);  // half a second: 1.5 units down, still in the air
  EXPECT_NEAR(player.transform().position().y, 4.0f - 1.5f, 1e-3f);
  EXPECT_FALSE(cc.isGrounded());
  // The capsule starts 3 above the floor and sinks 3 per second, so it lands after 1 second; these
  // frames bring the total to 2 seconds.
  t.Step(90);
  const float bottom = player.transform().position().y - 1.0f;
  // A gap of up to 0.01 above the floor is accepted, but no sinking into it.
  EXPECT_GE(bottom, 0.0f);
  EXPECT_LT(bottom, 0.01f);
  EXPECT_TRUE(cc.isGrounded());
  EXPECT_EQ(cc.collisionFlags() & CollisionFlags::Sides, CollisionFlags::None);
  const Vector3 walked = c.walk * 2.0f;  // the floor does not slow a walk along it
  EXPECT_NEAR(player.transform().position().x, 0.3f + walked.x, 1e-3f);
  EXPECT_NEAR(player.transform().position().z, 0.2f + walked.z, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Physics, Falling,
                         ::testing::Values(FallCase{"OnMeshStandingStill", true, Vector3(0.0f)},
                                           FallCase{"OnMeshWalking", true, Vector3(1.5f, 0, -2)},
                                           FallCase{"OnBoxWalking", false, Vector3(1.5f, 0, -2)}),
                         test::CaseName());

TEST(CharacterController, SlidesAlongAWallItWalksInto) {
  test::TestWorld t;
  SceneObject& floor = t.Create("floor");
  floor.AddComponent<MeshCollider>().sharedMesh(test::MakeGrid(8, 20.0f));
  SceneObject& wall = t.Create("wall");
  wall.transform().position(Vector3(2, 1, 0));
  wall.AddComponent<BoxCollider>().size = Vector3(1, 2, 40);  // its face at x = 1.5
  SceneObject& player = t.Create("player");
  player.transform().position(Vector3(0, 1.01f, 0));
  auto& cc = player.AddComponent<CharacterController>();
  player.AddComponent<Walker>().walk = Vector3(2, 0, 2);
  t.Step(60);
  // The centre stops one radius short of the wall's face, after half a second. The walker keeps
  // pressing on, which is why the Sides flag is still expected at the end, while z gains nearly
  // its full 2 units.
  EXPECT_NEAR(player.transform().position().x, 1.5f - 0.5f, 0.01f) << "stopped at the wall";
  EXPECT_GT(player.transform().position().z, 1.9f) << "and slid on along it";
  EXPECT_TRUE(cc.isGrounded());
  EXPECT_NE(cc.collisionFlags() & CollisionFlags::Sides, CollisionFlags::None);
}

TEST(CharacterController, PushedOutOfASurfaceBuiltAroundIt) {
  test::TestWorld t;
  SceneObject& player = t.Create("player");
  player.transform().position(Vector3(0, 0.8f, 0));
  auto& cc = player.AddComponent<CharacterController>();
  t.Step();
  SceneObject& floor = t.Create("floor");
  floor.AddComponent<MeshCollider>().sharedMesh(test::MakeGrid(8, 20.0f));  // through the capsule
  // The capsule spans y = -0.2 to 1.8, and this move alone would take it lower. No step runs after
  // the floor is added, so Move itself has to take the new collider into account.
  cc.Move(Vector3(0, -0.05f, 0));
  EXPECT_GE(player.transform().position().y - 1.0f, 0.0f) << "back on top of the floor";
  EXPECT_TRUE(cc.isGrounded());
}

}  // namespace
}  // namespace sg
