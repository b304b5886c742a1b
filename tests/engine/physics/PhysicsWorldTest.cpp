#include "engine/physics/PhysicsWorld.h"

#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

using test::PrintTo;

using Log = std::vector<std::string>;

// A unit box at the origin (perhaps under a parent) and a sphere of world radius 0.25 moved by
// code along a path, one physics step per frame.
struct TriggerCase {
  const char* name;
  bool boxIsTrigger;
  bool sphereIsTrigger;
  bool boxUnderParent;     ///< box child of a parent turned 90° about y and scaled (3, 1, 1)
  bool sphereUnderParent;  ///< sphere child of a parent turned about z, scale (0.1, 0.5, -0.25)
  Log expected;
};

class TriggerPath : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerPath, OneEnterAndOneExitExactlyWhereTheShapesMeetAndPart) {
  const TriggerCase& c = GetParam();
  test::TestWorld t(0.02f);
  Log log;
  SceneObject& box = t.Create("box");
  box.AddComponent<BoxCollider>().isTrigger = c.boxIsTrigger;
  box.AddComponent<test::ContactLog>(log);
  if (c.boxUnderParent) {
    SceneObject& parent = t.Create("boxParent");
    parent.transform().rotation(Rot::Euler(0, 90, 0));
    parent.transform().localScale(Vector3(3, 1, 1));
    // The false keeps the box's local pose, so it takes on the parent's turn and scale. Its local
    // x axis then lies along world z with half length 0.5 × 3 = 1.5, while its reach along world x
    // stays 0.5.
    box.transform().SetParent(&parent.transform(), false);
  }
  SceneObject& sphere = t.Create("sphere");
  auto& collider = sphere.AddComponent<SphereCollider>();
  collider.isTrigger = c.sphereIsTrigger;
  sphere.AddComponent<test::ContactLog>(log);
  if (c.sphereUnderParent) {
    SceneObject& parent = t.Create("sphereParent");
    parent.transform().position(Vector3(0.3f, -0.2f, 0.1f));
    parent.transform().rotation(Rot::Euler(0, 0, 30));
    parent.transform().localScale(Vector3(0.1f, 0.5f, -0.25f));
    // The collider keeps its default radius of 0.5; the largest scale by magnitude, 0.5, makes
    // that 0.25 in the world, as in the other branch.
    sphere.transform().SetParent(&parent.transform(), false);
  } else {
    collider.radius = 0.25f;
  }
  // Outside by 0.05, inside by 0.05, then along z where only a box stretched along z reaches.
  const std::vector<Vector3> path = {{-2, 0, 0},   {-0.8f, 0, 0}, {-0.7f, 0, 0},
                                     {0, 0, 1.7f}, {0, 0, 1.8f},  {0, 0, 3}};
  // The unscaled box and the sphere touch at 0.5 + 0.25 = 0.75, so 0.8 is apart and 0.7 overlaps.
  // Along z the stretched box touches at 1.5 + 0.25 = 1.75, between 1.7 and 1.8, hence its exit at
  // frame 5 instead of 4.
  for (const Vector3& p : path) {
    sphere.transform().position(p);
    t.Step();
  }
  EXPECT_EQ(log, c.expected);
}

const Log kPlain = {"box:enter sphere@3", "sphere:enter box@3", "box:exit sphere@4", "sphere:exit box@4"};

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerPath,
    ::testing::Values(
        TriggerCase{"BoxTrigger", true, false, false, false, kPlain},
        TriggerCase{"SphereTrigger", false, true, false, false, kPlain},
        TriggerCase{"BothTriggers", true, true, false, false, kPlain},
        TriggerCase{"BoxUnderTurnedScaledParent", true, false, true, false,
                    {"box:enter sphere@3", "sphere:enter box@3", "box:exit sphere@5", "sphere:exit box@5"}},
        TriggerCase{"SphereUnderTurnedScaledParent", true, false, false, true, kPlain}),
    test::CaseName());

// What ends an overlap: switching off gives exits in the next step; destruction is silent.
struct EndCase {
  const char* name;
  // A plain function pointer, so the lambdas can't capture the test's world; the one that steps it
  // uses World::current().
  void (*act)(SceneObject& sphere);
  Log expected;  ///< events of frames 2 and 3
};

class TriggerEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(TriggerEnd, SwitchedOffGivesExitsDestroyedIsSilent) {
  const EndCase& c = GetParam();
  test::TestWorld t(0.02f);
  Log log;
  SceneObject& box = t.Create("box");
  box.AddComponent<BoxCollider>().isTrigger = true;
  box.AddComponent<test::ContactLog>(log);
  SceneObject& sphere = t.Create("sphere");
  sphere.AddComponent<SphereCollider>();
  sphere.AddComponent<test::ContactLog>(log);
  t.Step();
  // Both shapes sit at the origin and overlap from the first step; without this enter, a silent
  // end would prove nothing.
  ASSERT_EQ(log, (Log{"box:enter sphere@1", "sphere:enter box@1"}));
  log.clear();
  c.act(sphere);
  t.Step(2);
  EXPECT_EQ(log, c.expected);
}

const Log kExits = {"box:exit sphere@2", "sphere:exit box@2"};

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerEnd,
    ::testing::Values(
        EndCase{"ColliderDisabled", [](SceneObject& s) { s.GetComponent<SphereCollider>()->enabled(false); }, kExits},
        EndCase{"ObjectDeactivated", [](SceneObject& s) { s.SetActive(false); }, kExits},
        EndCase{"DisabledForOneFrame",
                [](SceneObject& s) {
                  auto* c = s.GetComponent<SphereCollider>();
                  c->enabled(false);
                  // Runs frame 2 inside the action, so that the exit is found before the collider
                  // comes back. The caller's two steps are then frames 3 and 4: the first gives a
                  // new enter, the second must add nothing.
                  World::current()->Step(0.02f);
                  c->enabled(true);
                },
                {"box:exit sphere@2", "sphere:exit box@2", "box:enter sphere@3", "sphere:enter box@3"}},
        EndCase{"ObjectDestroyed", [](SceneObject& s) { Object::Destroy(&s); }, {}},
        EndCase{"ColliderDestroyedNow",
                [](SceneObject& s) { Object::DestroyImmediate(s.GetComponent<SphereCollider>()); }, {}}),
    test::CaseName());

// A handle kept past its record's end (here a copy taken before the component went) names no
// record, even once the slot it names holds the record of a new component of the same kind.
TEST(PhysicsHandle, AStaleHandleIsToldFromTheRecordThatReusedItsSlot) {
  test::TestWorld t(0.02f);
  PhysicsWorld& physics = *PhysicsWorld::Current();
  SceneObject& first = t.Create("first");
  auto& oldCollider = first.AddComponent<BoxCollider>();
  auto& oldBody = first.AddComponent<Rigidbody>();
  auto& oldJoint = first.AddComponent<FixedJoint>();
  t.Step();
  const PhysicsHandle stale[] = {oldCollider.handle(), oldBody.handle(), oldJoint.handle()};
  for (const PhysicsHandle& h : stale) EXPECT_TRUE(physics.Holds(h));
  Object::DestroyImmediate(&oldJoint);
  Object::DestroyImmediate(&oldBody);
  Object::DestroyImmediate(&oldCollider);

  SceneObject& second = t.Create("second");
  auto& collider = second.AddComponent<BoxCollider>();
  auto& body = second.AddComponent<Rigidbody>();
  auto& joint = second.AddComponent<FixedJoint>();
  t.Step();
  const PhysicsHandle fresh[] = {collider.handle(), body.handle(), joint.handle()};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(fresh[k].index, stale[k].index) << "kind " << k << ": the freed slot is reused";
    EXPECT_NE(fresh[k].generation, stale[k].generation) << "kind " << k;
    EXPECT_FALSE(physics.Holds(stale[k])) << "kind " << k;
    EXPECT_TRUE(physics.Holds(fresh[k])) << "kind " << k;
  }
  EXPECT_FALSE(physics.Holds(PhysicsHandle{})) << "no world";

  t.Step(3);
  for (const PhysicsHandle& h : fresh) EXPECT_TRUE(physics.Holds(h)) << "the new records stay";
}

}  // namespace
}  // namespace sg
