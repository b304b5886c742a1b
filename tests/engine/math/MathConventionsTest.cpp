/*
 * Pins down the conventions that code using the math headers relies on: angles in degrees, Euler
 * order, turn directions, clamping, box and plane queries, and local-to-world matrices. Each test
 * builds its own values and shares no state, so they can run in any order. Results that go through
 * trigonometry are compared with a tolerance, while simple scalar and box results are compared
 * exactly.
 */
#include "engine/math/Geometry.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix.h"
#include "engine/math/Rotation.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

using test::ExpectNear;

TEST(MathConventions, EulerRoundTrips) {
  // The x angles stay within 90 degrees of level (300 is -60), since past that a second triple
  // names the same rotation: (100, 0, 0) equals (80, 180, 180).
  const Vector3 cases[] = {{0, 0, 0},     {30, 0, 0},   {0, 45, 0},    {0, 0, 60},
                           {10, 20, 30},  {350, 10, 5}, {80, 270, 120}, {300, 359, 1}};
  for (const Vector3& e : cases) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    ExpectNear(Rot::EulerAngles(Rot::Euler(e)), e, 2e-3f);
  }
}

TEST(MathConventions, EulerAnglesAreInZeroTo360) {
  const Vector3 e = Rot::EulerAngles(Rot::Euler(-10, -20, -30));
  ExpectNear(e, {350, 340, 330}, 2e-3f);
}

TEST(MathConventions, EulerAppliesZThenXThenY) {
  // z then x then y equals the product qy * qx * qz.
  const Quaternion q = Rot::Euler(30, 40, 50);
  // The rightmost factor acts on the vector first, so the z turn leads.
  const Quaternion p = Rot::AngleAxis(40, Vec3::up) * Rot::AngleAxis(30, Vec3::right) *
                       Rot::AngleAxis(50, Vec3::forward);
  // Compares turned vectors because q and -q are the same rotation with different components.
  ExpectNear(q * Vector3(1, 2, 3), p * Vector3(1, 2, 3), 1e-4f);
}

TEST(MathConventions, TurnsFollowTheLeftHandedAxes) {
  struct Case {
    Quaternion q;
    Vector3 in, out;
  } cases[] = {
      {Rot::Euler(0, 90, 0), Vec3::forward, Vec3::right},  // turning right about y
      {Rot::Euler(0, 0, 90), Vec3::up, Vec3::left},        // a positive z turn leans left
      {Rot::Euler(90, 0, 0), Vec3::forward, Vec3::down},   // pitching down about x
      {Rot::FromToRotation(Vec3::forward, Vec3::up), Vec3::forward, Vec3::up},
      {Rot::FromToRotation(Vec3::forward, Vec3::back), Vec3::forward, Vec3::back},
      {Rot::LookRotation(Vec3::right, Vec3::up), Vec3::forward, Vec3::right},
      {Rot::LookRotation(Vec3::right, Vec3::up), Vec3::up, Vec3::up},
      {Rot::LookRotation(Vector3(0, -1, 1), Vec3::up), Vec3::up, Vec::Normalized(Vector3(0, 1, 1))},
  };
  // Checking only the turned vector leaves the axis open for forward to back, where any
  // perpendicular axis will do.
  for (const Case& c : cases) ExpectNear(c.q * c.in, c.out, 1e-4f);
}

TEST(MathConventions, ScalarHelpers) {
  // The factor is clamped to 0..1; unclamped, this would give 15.
  EXPECT_EQ(Mathf::Lerp(0, 10, 1.5f), 10);
  EXPECT_EQ(Mathf::Lerp(0, 10, -1), 0);
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
  EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
  // Near zero the tolerance must stay below 1e-30.
  EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

TEST(MathConventions, BoundsAndPlanes) {
  // The second argument is the full size, so the box spans -1 to 1.
  Bounds b(Vector3(0), Vector3(2));
  EXPECT_EQ(b.ClosestPoint({0.5f, 0.5f, 0.5f}), Vector3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(b.ClosestPoint({3, 0, -5}), Vector3(1, 0, -1));
  b.Encapsulate(Vector3(3, 0, 0));
  EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
  EXPECT_EQ(b.max(), Vector3(3, 1, 1));

  const Plane ground(Vec3::up, Vector3(0, 1, 0));
  EXPECT_FLOAT_EQ(*ground.Raycast(Ray({0, 5, 0}, Vec3::down)), 4.0f);
  EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, Vec3::up)).has_value());  // behind
  EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, Vec3::right)).has_value());  // parallel
}

TEST(MathConventions, MatricesMapLocalToWorld) {
  // Scale, then turn, then move: (0, 0, 1) becomes (0, 0, 2), (2, 0, 0), then (3, 2, 3).
  const Matrix4x4 m = Mat::TRS({1, 2, 3}, Rot::Euler(0, 90, 0), {2, 2, 2});
  ExpectNear(Mat::MultiplyPoint3x4(m, Vec3::forward), {3, 2, 3}, 1e-4f);
  ExpectNear(Mat::MultiplyPoint3x4(Mat::Inverse(m), {3, 2, 3}), Vec3::forward, 1e-4f);
}

}  // namespace
}  // namespace sg
