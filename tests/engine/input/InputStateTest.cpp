/*
 * Drives the per-frame input state by hand. BeginFrame opens a frame: it ends the previous down
 * and up edges, resets touch movement and drops touches whose end was already reported. The calls
 * after it record that frame's events, and the getters read the result.
 */
#include "engine/input/InputState.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

TEST(InputState, KeyRepeatsAndStrayReleasesChangeNothing) {
  InputState s;
  s.BeginFrame();
  s.KeyUp(KeyCode::A);  // never pressed
  EXPECT_FALSE(s.GetKeyUp(KeyCode::A));
  s.KeyDown(KeyCode::A);
  s.BeginFrame();
  s.KeyDown(KeyCode::A);  // the platform's auto-repeat
  EXPECT_TRUE(s.GetKey(KeyCode::A));
  // The key was already held, so a repeat makes no new down edge.
  EXPECT_FALSE(s.GetKeyDown(KeyCode::A));
  // Codes outside the keyboard and buttons outside the pointer read as nothing.
  s.KeyDown(KeyCode::None);
  s.KeyDown(KeyCode::Count);
  s.PointerDown({1, 1}, 3);
  EXPECT_FALSE(s.GetKey(KeyCode::None));
  EXPECT_FALSE(s.GetMouseButton(3));
  EXPECT_FALSE(s.GetMouseButton(-1));
  EXPECT_FALSE(s.GetAxis("horizontal").has_value());  // names are exact
}

TEST(InputState, TouchDeltaIsTheMovementSinceTheFrameStarted) {
  InputState s;
  s.BeginFrame();
  s.ApplyTouch(3, TouchPhase::Began, {10, 10});
  s.ApplyTouch(3, TouchPhase::Moved, {14, 10});
  EXPECT_EQ(s.touches()[0].phase, TouchPhase::Began);
  // Movement in the first frame counts, but the phase stays Began so that the start is not missed.
  EXPECT_EQ(s.touches()[0].deltaPosition, Vector2(4, 10 - 10));
  s.BeginFrame();
  EXPECT_EQ(s.touches()[0].deltaPosition, Vector2(0, 0));
  s.ApplyTouch(3, TouchPhase::Moved, {15, 12});
  s.ApplyTouch(3, TouchPhase::Moved, {20, 13});
  EXPECT_EQ(s.touches()[0].phase, TouchPhase::Moved);
  // Both moves add up from the frame's starting point: (20, 13) minus (14, 10).
  EXPECT_EQ(s.touches()[0].deltaPosition, Vector2(6, 3));
  EXPECT_EQ(s.pointerPosition(), Vector2(20, 13));
}

TEST(InputState, TurningMultiTouchOffKeepsThePointersTouch) {
  InputState s;
  s.BeginFrame();
  s.ApplyTouch(1, TouchPhase::Began, {1, 1});
  s.ApplyTouch(2, TouchPhase::Began, {2, 2});
  s.ApplyTouch(1, TouchPhase::Ended, {1, 1});  // 1 drove the pointer; 2 does not take over
  s.ApplyTouch(3, TouchPhase::Began, {3, 3});  // pressed while 2 is down: drives the pointer
  s.BeginFrame();
  // Touch 1 ended in its first frame, so its end is reported one frame later and it is still
  // listed here.
  ASSERT_EQ(s.touches().size(), 3u);
  s.multiTouchEnabled(false);
  ASSERT_EQ(s.touches().size(), 2u);  // 1 still reports Ended this frame; 3 drives the pointer
  EXPECT_EQ(s.touches()[0].fingerId, 1);
  EXPECT_EQ(s.touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(s.touches()[1].fingerId, 3);
  s.ApplyTouch(4, TouchPhase::Began, {4, 4});  // ignored while 3 is down
  s.BeginFrame();
  ASSERT_EQ(s.touches().size(), 1u);
  EXPECT_EQ(s.touches()[0].fingerId, 3);
  EXPECT_TRUE(s.GetMouseButton(0));
}

TEST(InputState, ReleaseAllLetsGoOfEverything) {
  InputState s;
  s.BeginFrame();
  s.KeyDown(KeyCode::W);
  s.PointerDown({5, 5}, 1);
  s.ApplyTouch(9, TouchPhase::Began, {7, 7});
  s.BeginFrame();
  s.ReleaseAll();
  EXPECT_TRUE(s.GetKeyUp(KeyCode::W));
  EXPECT_TRUE(s.GetMouseButtonUp(1));
  // Touch 9 was driving the pointer as button 0, so that button is released as well as button 1.
  EXPECT_TRUE(s.GetMouseButtonUp(0));
  EXPECT_EQ(s.touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(*s.GetAxis("Vertical"), 0.0f);
  // Released touches stay listed as Ended for the current frame and go with the next one.
  s.BeginFrame();
  EXPECT_TRUE(s.touches().empty());
}

TEST(InputState, AxisOverridesAreClampedAndRejectNaN) {
  InputState s;
  EXPECT_TRUE(s.SetAxis("Vertical", 3.0f));
  EXPECT_EQ(*s.GetAxis("Vertical"), 1.0f);
  EXPECT_FALSE(s.SetAxis("Vertical", std::nanf("")));
  // The rejected NaN leaves the earlier clamped value in place.
  EXPECT_EQ(*s.GetAxis("Vertical"), 1.0f);
  EXPECT_FALSE(s.SetAxis("Jump", 1.0f));
  EXPECT_FALSE(s.ClearAxis("Jump"));
}

}  // namespace
}  // namespace sg
