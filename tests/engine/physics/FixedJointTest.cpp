#include "engine/physics/FixedJoint.h"

#include "engine/math/Rotation.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace sg {
namespace {

using test::PrintTo;

// A ball welded to the world, or to a kinematic body that code moves along x at 1 unit/s. On a
// body moved by code the weld runs up to one step's motion (0.02) off.
struct FixedCase {
  const char* name;
  bool toMovingBody;
  float tolerance;  ///< model units the ball may be off where the weld holds it
};

class FixedHold : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedHold, BallKeepsItsPlaceRelativeToWhatItIsWeldedTo) {
  const FixedCase& c = GetParam();
  test::TestWorld t(0.02f);
  SceneObject* base = nullptr;
  if (c.toMovingBody) {
    base = &t.Create("base");
    base->AddComponent<Rigidbody>().isKinematic = true;
  }
  SceneObject& ball = t.Create("ball");
  ball.transform().position(Vector3(0, 1, 0));
  ball.AddComponent<SphereCollider>();
  ball.AddComponent<Rigidbody>();
  auto& weld = ball.AddComponent<FixedJoint>();
  if (base != nullptr) weld.connectedBody = base->GetComponent<Rigidbody>();
  t.Step();  // the weld is made here, at these poses
  for (int frame = 1; frame <= 100; ++frame) {
    if (base != nullptr) base->transform().position(Vector3(frame * 0.02f, 0, 0));
    t.Step();
    const Vector3 held = (base != nullptr ? base->transform().position() : Vector3(0.0f)) + Vector3(0, 1, 0);
    ASSERT_LT(Vec::Distance(ball.transform().position(), held), c.tolerance) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, FixedHold,
                         ::testing::Values(FixedCase{"ToTheWorld", false, 1e-3f},
                                           FixedCase{"ToAMovingKinematicBody", true, 0.025f}),
                         test::CaseName());

// The tentacle set-up: gravity-free bones (bodies without colliders) in a chain, the root welded
// to the world, every other bone hinged to its parent bone within ±30°. Pulling the tip sideways
// bends every hinge, none further than a limit's one-step overshoot.
TEST(FixedJoint, WeldedRootHoldsAHingedChainWithinItsLimits) {
  test::TestWorld t(0.02f);
  SceneObject* parent = nullptr;
  std::vector<SceneObject*> bones;
  for (int i = 0; i < 4; ++i) {
    SceneObject& bone = t.Create("bone" + std::to_string(i));
    if (parent != nullptr) bone.transform().SetParent(&parent->transform(), false);
    bone.transform().localPosition(Vector3(0, parent != nullptr ? 0.5f : 0.0f, 0));
    auto& body = bone.AddComponent<Rigidbody>();
    body.useGravity = false;
    if (parent == nullptr) {
      bone.AddComponent<FixedJoint>();
    } else {
      auto& hinge = bone.AddComponent<HingeJoint>();
      hinge.connectedBody = parent->GetComponent<Rigidbody>();
      hinge.useLimits = true;
      hinge.limits = JointLimits{-30, 30};
    }
    bones.push_back(&bone);
    parent = &bone;
  }
  float worst = 0.0f;
  for (int frame = 0; frame < 150; ++frame) {
    bones.back()->GetComponent<Rigidbody>()->AddForce(Vector3(0, 0, 1));
    t.Step();
    for (size_t i = 1; i < bones.size(); ++i)
      worst = std::max(worst, std::abs(bones[i]->GetComponent<HingeJoint>()->angle()));
  }
  EXPECT_LE(worst, 30.0f + 2.5f);
  EXPECT_LT(Vec::Distance(bones[0]->transform().position(), Vector3(0.0f)), 1e-3f);
  for (size_t i = 1; i < bones.size(); ++i)
    EXPECT_GT(std::abs(bones[i]->GetComponent<HingeJoint>()->angle()), 10.0f) << "bone " << i << " bends";
}

}  // namespace
}  // namespace sg
