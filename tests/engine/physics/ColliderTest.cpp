/*
 * Checks the world-space boxes that colliders report once their object is moved, turned or scaled.
 * The table test places an object, lets the case's function add and set up one collider, then
 * reads bounds() with no world step between, so the result has to be current at once. The last
 * test looks for the point of such a box nearest to a given position.
 */
#include "engine/physics/Collider.h"

#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/physics/SphereCollider.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace sg {
namespace {

using test::PrintTo;

struct BoundsCase {
  const char* name;
  Vector3 position;
  Vector3 euler;
  Vector3 scale;
  // Adds the collider to an object that is already placed. The lambdas in the table capture
  // nothing, which lets them convert to this plain pointer.
  Collider& (*add)(SceneObject& o);
  Vector3 center;
  Vector3 extents;
};

class WorldBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(WorldBounds, FollowTheTransformAndTheShapesScaleRule) {
  const BoundsCase& c = GetParam();
  test::TestWorld t;
  SceneObject& o = t.Create();
  o.transform().position(c.position);
  o.transform().rotation(Rot::Euler(c.euler));
  o.transform().localScale(c.scale);
  const Bounds b = c.add(o).bounds();
  EXPECT_NEAR(Vec::Distance(b.center, c.center), 0.0f, 1e-5f);
  EXPECT_NEAR(Vec::Distance(b.extents, c.extents), 0.0f, 1e-5f)
      << b.extents.x << " " << b.extents.y << " " << b.extents.z;
}

// Half the diagonal of a unit square: how far a unit box turned 45 degrees about y reaches along x
// and z.
constexpr float kHalfDiagonal = 0.70710678f;

// In the controller case the 90 degree turn about z must have no effect; a capsule that followed
// it would have extents (1, 0.5, 0.5).
INSTANTIATE_TEST_SUITE_P(
    Physics, WorldBounds,
    ::testing::Values(
        BoundsCase{"BoxScaledWithCenter", {1, 2, 3}, {0, 0, 0}, {2, 1, 1},
                   [](SceneObject& o) -> Collider& {
                     auto& b = o.AddComponent<BoxCollider>();
                     // The offset is scaled along with the box, so the world centre is x = 1 + 0.5
                     // × 2 = 2.
                     b.center = Vector3(0.5f, 0, 0);
                     return b;
                   },
                   {2, 2, 3}, {1, 0.5f, 0.5f}},
        BoundsCase{"BoxTurned45", {0, 0, 0}, {0, 45, 0}, {1, 1, 1},
                   [](SceneObject& o) -> Collider& { return o.AddComponent<BoxCollider>(); }, {0, 0, 0},
                   {kHalfDiagonal, 0.5f, kHalfDiagonal}},
        BoundsCase{"SphereLargestAbsoluteScale", {0, 0, 0}, {0, 0, 0}, {1, -3, 2},
                   [](SceneObject& o) -> Collider& {
                     auto& s = o.AddComponent<SphereCollider>();
                     // The radius takes the largest scale without its sign, 0.5 × 3 = 1.5, while
                     // the centre keeps the sign: 1 × -3 = -3.
                     s.center = Vector3(0, 1, 0);
                     return s;
                   },
                   {0, -3, 0}, {1.5f, 1.5f, 1.5f}},
        BoundsCase{"CapsuleAlongX", {0, 0, 0}, {0, 0, 0}, {1, 2, 1},
                   [](SceneObject& o) -> Collider& {
                     auto& c = o.AddComponent<CapsuleCollider>();
                     c.direction = 0;
                     c.height = 3;
                     return c;
                   },
                   // radius 0.5 × 2, half length 1.5 with the ends
                   {0, 0, 0}, {1.5f, 1, 1}},
        BoundsCase{"MeshScaled", {0, 1, 0}, {0, 0, 0}, {2, 1, 1},
                   [](SceneObject& o) -> Collider& {
                     auto& m = o.AddComponent<MeshCollider>();
                     // The grid reaches 5 each way, doubled to 10 along x; being flat, it has no
                     // extent in y.
                     m.sharedMesh(test::MakeGrid(4, 5.0f));
                     return m;
                   },
                   {0, 1, 0}, {10, 0, 5}},
        BoundsCase{"ControllerStaysUpright", {0, 0, 0}, {0, 0, 90}, {1, 1, 1},
                   [](SceneObject& o) -> Collider& { return o.AddComponent<CharacterController>(); }, {0, 0, 0},
                   {0.5f, 1, 0.5f}}),
    test::CaseName());

TEST(Collider, ClosestPointOnBoundsIsThePointItselfInsideAndClampedOutside) {
  test::TestWorld t;
  SceneObject& o = t.Create();
  o.transform().position(Vector3(1, 0, 0));
  auto& box = o.AddComponent<BoxCollider>();
  EXPECT_EQ(box.ClosestPointOnBounds(Vector3(1.2f, -0.3f, 0.1f)), Vector3(1.2f, -0.3f, 0.1f));
  // The box covers x from 0.5 to 1.5 and ±0.5 in y and z. Coordinates are clamped one by one, so y
  // stays 0.2.
  EXPECT_EQ(box.ClosestPointOnBounds(Vector3(5, 0.2f, -9)), Vector3(1.5f, 0.2f, -0.5f));
}

}  // namespace
}  // namespace sg
