/*
 * Drives bodies through fixed steps of 0.02 s and checks the poses, velocities and contact events
 * that come out. Most cases build on one fixture, a ball above a floor, and change the body's
 * settings before the first step. Settings, forces and moves made between steps show their effect
 * once the next step has run, so the tests set, step and then read. The last two cases build their
 * own worlds, because they depend on when a body or collider enters or leaves the simulation.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/physics/SphereCollider.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace sg {
namespace {

using test::PrintTo;

// A ball of radius 0.5 let go at y = 2 over a static floor whose top is at y = 0.
class Drop : public ::testing::Test {
 protected:
  // By the time this body runs, the members below have been built in the order they are declared:
  // the world, the log, then the ball and its Rigidbody. That order must stay, as each reference
  // is made from a member above it.
  Drop() {
    SceneObject& floor = t.Create("floor");
    floor.transform().position(Vector3(0, -0.5f, 0));
    floor.AddComponent<BoxCollider>().size = Vector3(10, 1, 10);
    floor.AddComponent<test::ContactLog>(log);
    ball.transform().position(Vector3(0, 2, 0));
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<test::ContactLog>(log);
  }
  test::TestWorld t{0.02f};
  std::vector<std::string> log;
  SceneObject& ball = t.Create("ball");
  Rigidbody& body = ball.AddComponent<Rigidbody>();
};

struct DropCase {
  const char* name;
  bool useGravity;
  bool isKinematic;
  // Read after 12 steps, which is 0.24 s. The falling ball drops 0.306 to y = 1.694, so its
  // underside is still 1.19 above the floor and the contact log has to stay empty. The exact ½gt²
  // would give 1.717, well outside the tolerance.
  float yAfterQuarterSecond;
};

class DropMotion : public Drop, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropMotion, GravityMovesOnlyDynamicBodiesThatUseIt) {
  const DropCase& c = GetParam();
  body.useGravity = c.useGravity;
  body.isKinematic = c.isKinematic;
  t.Step(12);
  EXPECT_NEAR(ball.transform().position().y, c.yAfterQuarterSecond, 1e-3f);
  EXPECT_TRUE(log.empty());
}

// Twelve semi-implicit Euler steps of 0.02 s: y = 2 - 9.81 × 0.02² × (12 × 13 / 2).
INSTANTIATE_TEST_SUITE_P(Physics, DropMotion,
                         ::testing::Values(DropCase{"Falls", true, false, 2.0f - 9.81f * 0.0004f * 78.0f},
                                           DropCase{"NoGravity", false, false, 2.0f},
                                           DropCase{"Kinematic", true, true, 2.0f}),
                         test::CaseName());

TEST_F(Drop, AChildFollowsThePoseWrittenBackToItsBody) {
  SceneObject& marker = t.Create("marker");
  marker.transform().SetParent(&ball.transform(), false);
  marker.transform().localPosition(Vector3(0, 0, 1));
  body.useGravity = false;
  // At 3 radians per second the marker, one unit from the centre, swings about 0.06 per step
  // against 0.02 of forward travel, so it moves more than 0.01 whichever way it points.
  body.angularVelocity(Vector3(0, 3, 0));
  body.velocity(Vector3(1, 0, 0));
  for (int step = 0; step < 10; ++step) {
    const Vector3 seen = marker.transform().position();  // read every step, so a stale pose would show
    t.Step();
    const Transform& b = ball.transform();
    const Vector3 expected = b.position() + b.rotation() * Vector3(0, 0, 1);
    EXPECT_NEAR(glm::distance(marker.transform().position(), expected), 0.0f, 1e-5f) << step;
    EXPECT_GT(glm::distance(marker.transform().position(), seen), 0.01f) << step;
  }
}

TEST_F(Drop, LandingGivesOneCollisionEnterOnEachSideWithTheContactRecord) {
  t.Step(100);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f) << "rests on the floor, written back";
  ASSERT_EQ(log.size(), 2u) << "one enter each, no exit while resting";
  // The frame number is cut off because the exact step of landing is not part of this check.
  EXPECT_EQ(log[0].substr(0, log[0].find('@')), "floor:hit ball");
  EXPECT_EQ(log[1].substr(0, log[1].find('@')), "ball:hit floor");
  const auto* ballLog = ball.GetComponent<test::ContactLog>();
  const Collision& hit = ballLog->collisions.at(0);
  EXPECT_EQ(hit.collider->gameObject().name, "floor");
  EXPECT_EQ(hit.rigidbody, nullptr);
  ASSERT_FALSE(hit.contacts.empty());
  EXPECT_NEAR(hit.contacts[0].normal.y, 1.0f, 1e-3f) << "from the floor towards the ball";
  EXPECT_NEAR(hit.contacts[0].point.y, 0.0f, 0.05f);
  // A fall of 1.5 units ends at about 5.4 units per second downwards; the floor stands still, so 0
  // - (-5.4) is positive.
  EXPECT_GT(hit.relativeVelocity.y, 4.0f) << "the floor's velocity minus the falling ball's";
  const Collision& felt = t.world.Find("floor")->GetComponent<test::ContactLog>()->collisions.at(0);
  EXPECT_EQ(felt.rigidbody, &body);
  // The normal points towards the object that receives the event, so the floor's record has the
  // opposite sign to the ball's.
  EXPECT_NEAR(felt.contacts[0].normal.y, -1.0f, 1e-3f);

  log.clear();
  ball.transform().position(Vector3(0, 3, 0));  // moved by code: teleported
  t.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"floor:leave ball@101", "ball:leave floor@101"}));
}

TEST_F(Drop, VelocityAndForcesAreAppliedInTheNextStep) {
  body.useGravity = false;
  body.velocity(Vector3(1, 0, 0));
  body.AddForce(Vector3(0, 0, 50));                      // 50 N on 1 kg for one step: +1 m/s
  // VelocityChange uses neither mass nor step length: y becomes 2, where a plain force of 2 would
  // add only 0.04.
  body.AddForce(Vector3(0, 2, 0), ForceMode::VelocityChange);
  t.Step();
  EXPECT_NEAR(body.velocity().x, 1.0f, 1e-4f);
  EXPECT_NEAR(body.velocity().y, 2.0f, 1e-4f);
  EXPECT_NEAR(body.velocity().z, 1.0f, 1e-4f);
  t.Step();
  EXPECT_NEAR(body.velocity().z, 1.0f, 1e-4f) << "a force lasts one step";
}

TEST_F(Drop, KinematicPlatformMovedByMovePositionCarriesTheBall) {
  SceneObject& lift = t.Create("lift");
  lift.transform().position(Vector3(0, 0.5f, 0));
  lift.AddComponent<BoxCollider>().size = Vector3(4, 1, 4);  // top at y = 1, above the floor
  auto& platform = lift.AddComponent<Rigidbody>();
  platform.isKinematic = true;
  t.Step(100);  // the ball lands on the lift
  ASSERT_NEAR(ball.transform().position().y, 1.5f, 0.02f);
  for (int frame = 1; frame <= 50; ++frame) {
    // The target is worked out from the start height, not from the current pose, so rounding does
    // not add up over the 50 frames. Each step moves the lift 0.01 in 0.02 s, which is the 0.5
    // units per second expected below.
    platform.MovePosition(Vector3(0, 0.5f + 0.01f * frame, 0));
    t.Step();
    ASSERT_NEAR(lift.transform().position().y, 0.5f + 0.01f * frame, 1e-5f) << "at the target after the step";
  }
  EXPECT_NEAR(platform.velocity().y, 0.5f, 1e-3f) << "the velocity its motion implies";
  EXPECT_NEAR(ball.transform().position().y, 2.0f, 0.02f) << "lifted half a unit with it";
  RaycastHit hit;
  // The ray comes down beside the ball but within the lift's half width of 2, so it meets the
  // lift's top, now at 1.0 + 0.5 = 1.5. This shows that queries see the moved collider too.
  ASSERT_TRUE(Physics::Raycast(Ray(Vector3(1.5f, 5, 1.5f), Vector3(0, -1, 0)), hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
}

TEST(Rigidbody, VelocitySetBeforeTheBodyJoinsTheWorldIsKept) {
  test::TestWorld t{0.02f};
  SceneObject& o = t.Create("sleeper");
  // Switched off before the body is added, so the velocity is set while the body is not being
  // simulated.
  o.SetActive(false);
  auto& body = o.AddComponent<Rigidbody>();
  body.useGravity = false;
  body.velocity(Vector3(5, 0, 0));
  t.Step();
  EXPECT_EQ(o.transform().position(), Vector3(0.0f)) << "inactive: not simulated";
  EXPECT_EQ(body.velocity(), Vector3(5, 0, 0));
  o.SetActive(true);
  t.Step();
  EXPECT_NEAR(o.transform().position().x, 0.1f, 1e-5f) << "one step of 0.02 s at 5 units per second";
}

// A body destroyed while its child collider stays, then a new body elsewhere (which takes the
// freed record): the child becomes a static collider and never joins the new body.
TEST(Rigidbody, ColliderOfADestroyedBodyStaysApartFromTheNextBody) {
  test::TestWorld t{0.02f};
  SceneObject& cart = t.Create("cart");
  auto& oldBody = cart.AddComponent<Rigidbody>();
  oldBody.useGravity = false;
  SceneObject& crate = t.Create("crate");
  crate.transform().SetParent(&cart.transform(), false);
  crate.AddComponent<BoxCollider>();
  // This step lets the crate's collider join the cart's body; without it there would be no old
  // link to outlive the body.
  t.Step();
  Object::DestroyImmediate(&oldBody);
  SceneObject& ball = t.Create("ball");
  ball.transform().position(Vector3(0, 2, 0));
  ball.AddComponent<SphereCollider>().radius = 0.25f;
  ball.AddComponent<Rigidbody>();
  // There is no floor here, so the crate alone can stop the ball, at 0.5 + 0.25 = 0.75. Had the
  // crate joined the new body, it would have fallen along with the ball.
  t.Step(100);
  EXPECT_EQ(crate.transform().position(), Vector3(0.0f)) << "the crate does not move with the ball";
  EXPECT_NEAR(ball.transform().position().y, 0.75f, 0.02f) << "the ball rests on the crate's top";
}

}  // namespace
}  // namespace sg
