/*
 * Casts rays along +z through a row of colliders and checks which one is reported and how far
 * away. The fixture builds the row anew for each test, so a test may move objects without
 * upsetting another. No test steps the world, so the queries have to work from the objects'
 * current transforms.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

using test::PrintTo;

// Along +z from the origin: an "Ignore Raycast" box at 1, a trigger ball at 2, boxes on
// "Touch" at 5, "Slime" at 10, Default at 20 and "Ground" far away at 1000 (all 1 deep).
class RayScene : public ::testing::Test {
 protected:
  RayScene() {
    Add("ignored", "Ignore Raycast", 1);
    SceneObject& ball = t.Create("ball");
    ball.transform().position(Vector3(0, 0, 2));
    auto& sphere = ball.AddComponent<SphereCollider>();
    sphere.isTrigger = true;
    sphere.radius = 0.25f;
    Add("touch", "Touch", 5);
    Add("slime", "Slime", 10);
    Add("plain", "Default", 20);
    Add("far", "Ground", 1000);
  }
  // z is the box's centre, so a ray from the origin meets its face at z - 0.5, such as 4.5 for the
  // box at 5.
  void Add(const char* name, const char* layer, float z) {
    SceneObject& o = t.Create(name);
    o.layer = LayerMask::NameToLayer(layer);
    o.transform().position(Vector3(0, 0, z));
    o.AddComponent<BoxCollider>().size = Vector3(4, 4, 1);
  }
  test::TestWorld t{0.02f};
  const Ray forward{Vector3(0.0f), Vector3(0, 0, 1)};
};

struct RayCase {
  const char* name;
  int mask;
  float maxDistance;
  QueryTriggerInteraction triggers;
  const char* expected;  ///< object hit, or "" for a miss
  float distance;
};

// RayScene is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class Raycasts : public RayScene, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Raycasts, MaskLengthAndTriggersDecideTheNearestHit) {
  const RayCase& c = GetParam();
  RaycastHit hit;
  const bool got = Physics::Raycast(forward, hit, c.maxDistance, c.mask, c.triggers);
  // On a miss the message must not read hit.collider, hence the fixed text.
  ASSERT_EQ(got, std::string(c.expected) != "") << (got ? hit.collider->gameObject().name : "miss");
  if (!got) return;
  EXPECT_EQ(hit.collider->gameObject().name, c.expected);
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
  EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f) << "the normal faces the ray";
  // The overload that returns no hit details must agree with the one above.
  EXPECT_EQ(Physics::Raycast(forward, c.maxDistance, c.mask, c.triggers), true);
}

constexpr float kInf = Mathf::Infinity;
constexpr auto kUseGlobal = QueryTriggerInteraction::UseGlobal;
const int kTouch = LayerMask::GetMask({"Touch"});
const int kSlime = LayerMask::GetMask({"Slime"});

// Lengths are measured to the front face: Slime's is at 9.5, so 10 reaches it and 9.4 does not. An
// unknown layer name has to give a mask that matches nothing, not one that matches everything.
INSTANTIATE_TEST_SUITE_P(
    Physics, Raycasts,
    ::testing::Values(
        RayCase{"DefaultMaskSkipsIgnoreRaycastAndHitsTriggers", Physics::DefaultRaycastLayers, kInf, kUseGlobal, "ball",
                1.75f},
        RayCase{"TriggersIgnored", Physics::DefaultRaycastLayers, kInf, QueryTriggerInteraction::Ignore, "touch", 4.5f},
        RayCase{"AllLayers", Physics::AllLayers, kInf, kUseGlobal, "ignored", 0.5f},
        RayCase{"TouchOnly", kTouch, 10, kUseGlobal, "touch", 4.5f},
        RayCase{"SlimeOnlyPastTheTouchBox", kSlime, 10, kUseGlobal, "slime", 9.5f},
        RayCase{"SlimeOnlyTooShort", kSlime, 9.4f, kUseGlobal, "", 0},
        RayCase{"UnknownLayerMasksNothing", LayerMask::GetMask({"NoSuchLayer"}), kInf, kUseGlobal, "", 0},
        RayCase{"NoLengthNoLimit", LayerMask::GetMask({"Ground"}), kInf, kUseGlobal, "far", 999.5f},
        RayCase{"ZeroLength", Physics::AllLayers, 0, kUseGlobal, "", 0}),
    test::CaseName());

TEST_F(RayScene, RaycastAllIsSortedNearestFirstOneHitPerCollider) {
  std::vector<std::string> names;
  // A length of 25 leaves out the box at 1000, and the box on Ignore Raycast is skipped without a
  // mask being passed; the trigger ball still counts.
  for (const RaycastHit& h : Physics::RaycastAll(forward, 25.0f)) names.push_back(h.collider->gameObject().name);
  EXPECT_EQ(names, (std::vector<std::string>{"ball", "touch", "slime", "plain"}));
}

TEST_F(RayScene, QueriesSeeObjectsMovedByCodeBeforeAnyStep) {
  SceneObject& touch = *t.world.Find("touch");
  touch.transform().position(Vector3(0, 0, 3));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(forward, hit, kInf, kTouch));
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  // The box now covers x from 8 to 12, clear of the ray at x = 0, so a hit would mean an outdated
  // position was used.
  touch.transform().position(Vector3(10, 0, 3));
  EXPECT_FALSE(Physics::Raycast(forward, hit, kInf, kTouch));
}

TEST_F(RayScene, RayStartingInsideASolidShapeDoesNotHitItFromWithin) {
  RaycastHit hit;
  // The ray starts at the centre of the Touch box. That layer is in the mask, so only the start
  // inside the shape can explain its being passed over.
  ASSERT_TRUE(Physics::Raycast(Ray(Vector3(0, 0, 5), Vector3(0, 0, 1)), hit, kInf, kTouch | kSlime));
  EXPECT_EQ(hit.collider->gameObject().name, "slime");
}

}  // namespace
}  // namespace sg
