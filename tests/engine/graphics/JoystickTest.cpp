/*
 * Plays pointer steps into a Joystick on a fixed screen and compares the axes it reports with the
 * drag measured in base radii. The first suite covers pressing, dragging, releasing, blocked
 * presses and the dead zone; the second covers snapping to listed directions, both through Read
 * and through OnPointer. Each case creates its own world and joystick, so no press carries over
 * from one case to the next.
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

// One pointer update. down marks the step on which the press begins and held stays true while it
// lasts, so a press is {true, true}, a drag {true, false} and a release {false, false}.
struct Step {
  bool held;
  bool down;
  Vector2 at;
  // True when another element above the joystick has the pointer; a press that begins this way
  // starts no drag, even if later steps are not blocked.
  bool blocked = false;
};

struct DragCase {
  const char* name;
  std::vector<Step> steps;
  Vector2 axes;  ///< (Horizontal, Vertical) after the last step
  bool pressed;
  // Measured in radii, not pixels: 0.2 is 20 pixels on this screen.
  float deadZone = 0.0f;
  bool leftHalfOnly = false;  ///< the joystick's rectangle covers the left half only
};

class JoystickDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(JoystickDrag, Axes) {
  const DragCase& c = GetParam();
  test::TestWorld t;
  Joystick& j = t.Create("Joystick").AddComponent<Joystick>();
  j.deadZone = c.deadZone;
  // Ends the rectangle at x = 500, so the press at (800, 400) falls outside it.
  if (c.leftHalfOnly) j.anchorMax = {0.5f, 1.0f};
  // Every expected axis value in the table depends on this radius, so it is checked before the
  // steps are played.
  EXPECT_EQ(j.RadiusPixels(kScreen), 100.0f);
  for (const Step& s : c.steps) j.OnPointer({s.held, s.down, false, s.at, 0.0f}, kScreen, s.blocked);
  EXPECT_NEAR(j.Horizontal(), c.axes.x, 1e-5f);
  EXPECT_NEAR(j.Vertical(), c.axes.y, 1e-5f);
  EXPECT_LE(std::hypot(j.Horizontal(), j.Vertical()), 1.0f + 1e-6f);
  EXPECT_EQ(j.pressed(), c.pressed);
}

// A drag of (100, 100) pixels is 1.41 radii long. Shortened to length 1 it keeps its direction and
// gives about 0.707 on both axes, where clamping each axis alone would give (1, 1).
const float kDiag = std::sqrt(0.5f);

// The axes are the offset from the press point divided by 100 pixels, with y growing upwards: 500
// to 550 reads 0.5, and 400 down to 300 reads -1. Inside the dead zone the stick reads zero but
// still counts as pressed. Outside it the value is not rescaled: 30 pixels read 0.3 with a dead
// zone of 0.2.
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

struct SnapCase {
  const char* name;
  float angle, length;  ///< the drag, degrees and radii
  // Zero means the joystick keeps the value it was created with.
  float snapDegrees;
  float readAngle, readLength;  ///< what the axes report
  float deadZone = 0.0f;
};

class JoystickSnap : public ::testing::TestWithParam<SnapCase> {};

// The stick catches 4, 45 and 90 degrees: a drag within snapDegrees of one reads as exactly
// that direction, its length kept, through the axes as through Read.
TEST_P(JoystickSnap, CatchesNearbyDirections) {
  const SnapCase& c = GetParam();
  test::TestWorld t;
  Joystick& j = t.Create("Joystick").AddComponent<Joystick>();
  j.snapDirections = {{4.0f}, {45.0f}, {90.0f}};
  // Left alone for OffByDefault: the directions are listed, yet a drag at 92 degrees must stay at
  // 92 although 90 is near.
  if (c.snapDegrees > 0.0f) j.snapDegrees = c.snapDegrees;
  j.deadZone = c.deadZone;
  const float rad = 0.017453292f;
  const Vector2 drag = Vector2(std::cos(c.angle * rad), std::sin(c.angle * rad)) * c.length;
  const Vector2 want = Vector2(std::cos(c.readAngle * rad), std::sin(c.readAngle * rad)) * c.readLength;
  // Read takes the drag in radii and needs no press; the same drag then goes through OnPointer
  // below.
  const Vector2 read = j.Read(drag);
  EXPECT_NEAR(read.x, want.x, 1e-5f);
  EXPECT_NEAR(read.y, want.y, 1e-5f);
  j.OnPointer({true, true, false, {500, 400}, 0.0f}, kScreen, false);
  // Times 100 turns radii into pixels around the press point. Adding a small drag to coordinates
  // in the hundreds costs float precision, so the axes get a wider tolerance than Read.
  j.OnPointer({true, false, false, Vector2(500, 400) + drag * 100.0f, 0.0f}, kScreen, false);
  EXPECT_NEAR(j.Horizontal(), want.x, 1e-4f);
  EXPECT_NEAR(j.Vertical(), want.y, 1e-4f);
}

// With a reach of 12 degrees, 101.9 is 11.9 from 90 and snaps, while 102.1 does not. The pair
// across zero does the same around 4 degrees: -7.9 is 11.9 away, -8.1 is 12.1. The dead zone is
// applied before snapping, so a drag of 0.05 rests even when it points exactly at 90.
INSTANTIATE_TEST_SUITE_P(Catches, JoystickSnap,
                         ::testing::Values(SnapCase{"OffByDefault", 92.0f, 1.0f, 0.0f, 92.0f, 1.0f},
                                           SnapCase{"JustInside", 101.9f, 1.0f, 12.0f, 90.0f, 1.0f},
                                           SnapCase{"JustOutside", 102.1f, 1.0f, 12.0f, 102.1f, 1.0f},
                                           SnapCase{"InsideAcrossZero", -7.9f, 0.5f, 12.0f, 4.0f, 0.5f},
                                           SnapCase{"OutsideAcrossZero", -8.1f, 0.5f, 12.0f, -8.1f, 0.5f},
                                           SnapCase{"LengthKept", 50.0f, 0.6f, 12.0f, 45.0f, 0.6f},
                                           SnapCase{"BetweenTwoCatches", 67.5f, 1.0f, 12.0f, 67.5f, 1.0f},
                                           SnapCase{"DeadZoneFirst", 90.0f, 0.05f, 12.0f, 0.0f, 0.0f, 0.06f},
                                           SnapCase{"JustOutsideTheDeadZone", 95.0f, 0.07f, 12.0f, 90.0f, 0.07f,
                                                    0.06f}),
                         test::CaseName());

}  // namespace
}  // namespace sg
