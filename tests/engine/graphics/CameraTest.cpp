/*
 * Checks how a Camera maps between screen and world, which camera counts as the main one, and how
 * the field of view is fitted to narrow screens. The fixture holds the screen at 800 x 600, so its
 * tests can take (400, 300) as the centre. The fitting test needs neither world nor screen,
 * because it passes plain numbers to a static function.
 */
#include "engine/graphics/Camera.h"

#include "engine/graphics/Screen.h"
#include "engine/math/Rotation.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sg {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetSize(800, 600); }
  // The screen size is static state that outlives the fixture, so it is put back for the tests
  // that run later.
  void TearDown() override { Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight); }
  test::TestWorld t;
};

TEST_F(CameraTest, ScreenPointsAndRaysAgree) {
  SceneObject& o = t.Create("Camera");
  o.transform().position({1.0f, 2.0f, -3.0f});
  // A moved and turned camera makes a dropped translation or a swapped axis show up, which an
  // identity pose would hide.
  o.transform().rotation(Rot::Euler(20.0f, 35.0f, 0.0f));
  Camera& c = o.AddComponent<Camera>();
  EXPECT_EQ(c.pixelWidth(), 800);
  EXPECT_EQ(c.pixelHeight(), 600);

  // The centre ray is the view direction and starts on the near plane.
  const Ray centre = c.ScreenPointToRay({400.0f, 300.0f, 0.0f});
  EXPECT_NEAR(glm::length(centre.direction - o.transform().forward()), 0.0f, 1e-5f);
  // 0.3 is the near distance a new camera is expected to have, as nothing here sets it.
  EXPECT_NEAR(glm::length(centre.origin - (o.transform().position() + o.transform().forward() * 0.3f)), 0.0f, 1e-4f);

  // x and y are pixels and z is the depth in front of the camera. Two opposite corners and an
  // off-centre point are tried, each at its own depth.
  for (const Vector3& screen : {Vector3(0, 0, 4), Vector3(800, 600, 10), Vector3(123, 456, 2.5f)}) {
    const Vector3 world = c.ScreenToWorldPoint(screen);
    const Vector3 back = c.WorldToScreenPoint(world);
    EXPECT_NEAR(back.x, screen.x, 1e-2f);
    EXPECT_NEAR(back.y, screen.y, 1e-2f);
    EXPECT_NEAR(back.z, screen.z, 1e-4f);
    // The ray through the same point passes through the world point.
    const Ray r = c.ScreenPointToRay(screen);
    // The ray starts on the near plane, not at the camera. All the depths lie beyond 0.3, so the
    // vector points forwards, and a dot product of 1 means the same direction.
    const Vector3 toPoint = glm::normalize(world - r.origin);
    EXPECT_NEAR(glm::dot(toPoint, r.direction), 1.0f, 1e-5f);
  }
}

TEST_F(CameraTest, RightOfTheViewIsPlusXForACameraLookingAlongZ) {
  Camera& c = t.Create("Camera").AddComponent<Camera>();
  const Vector3 right = c.WorldToScreenPoint({1.0f, 0.0f, 5.0f});
  const Vector3 up = c.WorldToScreenPoint({0.0f, 1.0f, 5.0f});
  EXPECT_GT(right.x, 400.0f);
  EXPECT_NEAR(right.y, 300.0f, 1e-3f);
  EXPECT_GT(up.y, 300.0f);
  EXPECT_NEAR(right.z, 5.0f, 1e-5f);
}

// An untagged camera serves as main only while no enabled camera has the tag: B takes over
// although it was added later, and disabling it hands the role back to A.
TEST_F(CameraTest, MainPrefersTheTaggedCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera& first = t.Create("A").AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), &first);
  SceneObject& tagged = t.Create("B");
  tagged.tag = "MainCamera";
  Camera& second = tagged.AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), &second);
  second.enabled(false);
  EXPECT_EQ(Camera::main(), &first);
}

// keepWidthAspect: the horizontal view of that aspect is kept on narrower screens; wider ones
// keep the camera's own field of view.
TEST(CameraKeepWidth, GrowsTheVerticalViewOnlyOnScreensNarrowerThanTheAspectKept) {
  // Full horizontal angle in radians from a vertical one in degrees, by tan(h / 2) = tan(v / 2) *
  // aspect. For 60 degrees at 16:9 that is about 91.5 degrees, and keeping it at 9:16 takes a
  // vertical angle of about 122.6.
  const auto horizontal = [](float vertical, float aspect) {
    return 2.0f * std::atan(std::tan(0.5f * vertical * 3.14159265f / 180.0f) * aspect);
  };
  struct Case {
    float design, aspect;
  } cases[] = {{16.0f / 9.0f, 9.0f / 16.0f}, {1.2f, 0.5625f}, {1.0f, 0.75f}};
  for (const Case& c : cases) {
    const float fitted = Camera::FittedFieldOfView(60.0f, c.design, c.aspect);
    EXPECT_GT(fitted, 60.0f);
    EXPECT_NEAR(horizontal(fitted, c.aspect), horizontal(60.0f, c.design), 1e-4f) << c.design << " on " << c.aspect;
  }
  // Screens as wide as the design aspect or wider get the input back unchanged, hence the exact
  // comparison.
  EXPECT_EQ(Camera::FittedFieldOfView(60.0f, 1.2f, 16.0f / 9.0f), 60.0f);
  EXPECT_EQ(Camera::FittedFieldOfView(60.0f, 1.2f, 1.2f), 60.0f);
  // Keeping the width at an aspect of 0.01 would take nearly 179 degrees, so the result is capped
  // at 150.
  EXPECT_LE(Camera::FittedFieldOfView(60.0f, 16.0f / 9.0f, 0.01f), 150.0f);
  // A design aspect that is NaN or negative leaves the field of view as it was.
  EXPECT_EQ(Camera::FittedFieldOfView(60.0f, std::nanf(""), 0.5f), 60.0f);
  EXPECT_EQ(Camera::FittedFieldOfView(60.0f, -1.0f, 0.5f), 60.0f);
}

}  // namespace
}  // namespace sg
