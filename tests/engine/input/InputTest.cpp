#include "engine/core/ContextBinding.h"
#include "engine/input/Input.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

TEST(Input, ReadsTheInstalledStateAndFallsBackToTheDefault) {
  InputState state;
  {
    ContextBinding<&EngineContext::input> scope(state);
    EXPECT_EQ(&Input::current(), &state);
    state.BeginFrame();
    state.PointerDown({640, 360});
    state.KeyDown(KeyCode::RightShift);
    state.ApplyTouch(0, TouchPhase::Began, {640, 360});
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(640, 360, 0));
    EXPECT_TRUE(Input::GetKey(KeyCode::RightShift));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::RightShift));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::RightShift));
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    Input::multiTouchEnabled(false);
    EXPECT_FALSE(state.multiTouchEnabled());
    EXPECT_FALSE(Input::multiTouchEnabled());
  }
  EXPECT_NE(&Input::current(), &state);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(Input::multiTouchEnabled());  // on until the game turns it off
}

TEST(Input, UnknownAxisReadsZeroWithOneErrorPerName) {
  InputState state;
  ContextBinding<&EngineContext::input> scope(state);
  state.SetAxis("Horizontal", 0.25f);
  LogCapture log;
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.25f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Input::GetAxis("Horizantal"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  }
  EXPECT_EQ(log.Count(LogLevel::Error, "\"Horizantal\""), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "\"Mouse X\""), 1);
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(Input, TouchIndexOutOfRangeGivesAnErrorAndAnEmptyTouch) {
  InputState state;
  ContextBinding<&EngineContext::input> scope(state);
  LogCapture log;
  for (int index : {-1, 0, 5}) EXPECT_EQ(Input::GetTouch(index).fingerId, -1);
  EXPECT_EQ(log.Count(LogLevel::Error, "out of range"), 3);
}

}  // namespace
}  // namespace sg
