/*
 * Feeds a joystick lists of pointer samples and checks the axes and pressed state it ends with. A
 * step goes to OnPointer in list order, and the result is compared after the last one. An axis is
 * the drag from the press point divided by the base radius, with the length of the pair held to 1.
 */
#include "engine/graphics/Joystick.h"

#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sg {
namespace {

using test::PrintTo;

// A 1000 x 800 screen: the base radius is 0.25 * 800 / 2 = 100 pixels.
const Vector2 kScreen{1000.0f, 800.0f};

// A press is a step with held and down both set; the drag that follows has held alone. With
// blocked set, the press belongs to something above the joystick and starts no drag.
struct Step {
  bool held;
  bool down;
  Vector2 at;
  bool blocked = false;
};

struct DragCase {
  const char* name;
  std::vector<Step> steps;
  Vector2 axes;  ///< (Horizontal, Vertical) after the last step
  bool pressed;
  float deadZone = 0.0f;
  bool leftHalfOnly = false;  ///< the joystick's rectangle covers the left half only
};

class JoystickDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(JoystickDrag, Axes) {
  const DragCase& c = GetParam();
  test::TestWorld t;
  Joystick& j = t.Create("Joystick").AddComponent<Joystick>();
  j.deadZone = c.deadZone;
  if (c.leftHalfOnly) j.anchorMax = {0.5f, 1.0f};
  EXPECT_EQ(j.RadiusPixels(kScreen), 100.0f);
  for (const Step& s : c.steps) j.OnPointer({s.held, s.down, false, s.at, 0.0f}, kScreen, s.blocked);
  EXPECT_NEAR(j.Horizontal(), c.axes.x, 1e-5f);
  EXPECT_NEAR(j.Vertical(), c.axes.y, 1e-5f);
  EXPECT_LE(std::hypot(j.Horizontal(), j.Vertical()), 1.0f + 1e-6f);
  EXPECT_EQ(j.pressed(), c.pressed);
}

// A drag of (100, 100) is 141 pixels long, so it is shortened to length 1 along the same diagonal:
// 0.7071 on both axes.
const float kDiag = std::sqrt(0.5f);

// The dead zone is in axis units and does not rescale what lies beyond it. With 0.2, a drag of 10
// pixels is 0.1 and reads 0, though the joystick stays pressed, while 30 pixels reads as the full
// 0.3.
INSTANTIATE_TEST_SUITE_P(
    Drags, JoystickDrag,
    ::testing::Values(
        DragCase{"RestAfterPress", {{true, true, {500, 400}}}, {0, 0}, true},
        DragCase{"HalfRight", {{true, true, {500, 400}}, {true, false, {550, 400}}}, {0.5f, 0}, true},
        DragCase{"FullDown", {{true, true, {500, 400}}, {true, false, {500, 300}}}, {0, -1}, true},
        DragCase{"BeyondTheBaseClamps", {{true, true, {500, 400}}, {true, false, {800, 400}}}, {1, 0}, true},
        DragCase{"DiagonalKeepsDirection", {{true, true, {500, 400}}, {true, false, {600, 500}}}, {kDiag, kDiag}, true},
        DragCase{"ReleaseRests", {{true, true, {500, 400}}, {true, false, {550, 450}}, {false, false, {550, 450}}},
                 {0, 0}, false},
        DragCase{"HeldWithoutAPressIsIgnored", {{true, false, {500, 400}}, {true, false, {550, 400}}}, {0, 0}, false},
        DragCase{"PressOutsideItsRectangle", {{true, true, {800, 400}}, {true, false, {850, 400}}}, {0, 0}, false, 0.0f,
                 true},
        DragCase{"PressOnAnElementAbove", {{true, true, {500, 400}, true}, {true, false, {550, 400}}}, {0, 0}, false},
        DragCase{"NewPressNewOrigin",
                 {{true, true, {500, 400}}, {false, false, {500, 400}}, {true, true, {200, 200}}, {true, false, {200, 250}}},
                 {0, 0.5f}, true},
        DragCase{"InsideTheDeadZone", {{true, true, {500, 400}}, {true, false, {510, 400}}}, {0, 0}, true, 0.2f},
        DragCase{"OutsideTheDeadZone", {{true, true, {500, 400}}, {true, false, {530, 400}}}, {0.3f, 0}, true, 0.2f}),
    test::CaseName());

}  // namespace
}  // namespace sg
