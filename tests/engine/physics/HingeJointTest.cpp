#include "engine/physics/HingeJoint.h"

#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace sg {
namespace {

using test::PrintTo;

// A bar along +z hinged at its near end about the default axis (1, 0, 0). Gravity turns +z
// towards -y, which is a positive turn about +x: free, the bar would swing to about +90°.
struct HingeCase {
  const char* name;
  bool toBody;  ///< hinged to a kinematic body instead of the world
  bool useLimits;
  JointLimits limits;
  float restAngle;  ///< where the bar settles with limits, degrees
};

class HingeHold : public ::testing::TestWithParam<HingeCase> {};

/// Rotation angle about x (degrees) of q relative to the reference rotation.
float AngleAboutX(const Quaternion& reference, const Quaternion& q) {
  const Quaternion r = glm::conjugate(reference) * q;
  return 2.0f * std::atan2(r.x, r.w) * Mathf::Rad2Deg;
}

TEST_P(HingeHold, SwingStaysWithinTheLimitsAndSettlesOnTheOneGravityPushesTo) {
  const HingeCase& c = GetParam();
  test::TestWorld t(0.02f);
  SceneObject* base = nullptr;
  if (c.toBody) {
    base = &t.Create("base");
    base->transform().position(Vector3(0, 3, -0.5f));
    base->transform().rotation(Quaternion(glm::radians(Vector3(0, 20, 0))));
    base->AddComponent<Rigidbody>().isKinematic = true;
  }
  SceneObject& bar = t.Create("bar");
  if (base != nullptr) bar.transform().rotation(base->transform().rotation());
  const Vector3 pivot(0, 3, 0);
  bar.transform().position(pivot + bar.transform().TransformDirection(Vector3(0, 0, 0.5f)));
  bar.AddComponent<BoxCollider>().size = Vector3(0.2f, 0.2f, 1.0f);
  bar.AddComponent<Rigidbody>();
  auto& hinge = bar.AddComponent<HingeJoint>();
  hinge.anchor = Vector3(0, 0, -0.5f);
  hinge.useLimits = c.useLimits;
  hinge.limits = c.limits;
  if (base != nullptr) hinge.connectedBody = base->GetComponent<Rigidbody>();
  const Quaternion reference = bar.transform().rotation();

  float highest = -180.0f;
  float lowest = 180.0f;
  for (int frame = 0; frame < 200; ++frame) {
    t.Step();
    const float a = AngleAboutX(reference, bar.transform().rotation());
    EXPECT_NEAR(hinge.angle(), a, 0.5f) << "frame " << frame;
    highest = std::max(highest, a);
    lowest = std::min(lowest, a);
  }
  // A limit acts from the step in which it is passed: a swing may overshoot by one step's turn
  // (about 2.6° where this bar meets 10°), and settles back within a degree.
  constexpr float kOvershoot = 2.5f;
  if (c.useLimits) {
    EXPECT_LE(highest, c.limits.max + kOvershoot);
    EXPECT_GE(lowest, c.limits.min - kOvershoot);
    EXPECT_NEAR(AngleAboutX(reference, bar.transform().rotation()), c.restAngle, 1.0f);
  } else {
    EXPECT_GT(highest, 150.0f) << "free, it swings up the other side";
  }
  // The bar's near end stays on the anchor.
  EXPECT_NEAR(Vec::Distance(bar.transform().TransformPoint(Vector3(0, 0, -0.5f)), pivot), 0.0f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Physics, HingeHold,
                         ::testing::Values(HingeCase{"WorldPlusMinus30", false, true, {-30, 30}, 30},
                                           HingeCase{"WorldAsymmetric", false, true, {-30, 10}, 10},
                                           HingeCase{"BodyPlusMinus30", true, true, {-30, 30}, 30},
                                           HingeCase{"WorldNoLimits", false, false, {}, 0}),
                         test::CaseName());

}  // namespace
}  // namespace sg
