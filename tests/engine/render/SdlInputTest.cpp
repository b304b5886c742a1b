// SDL events as the engine sees them: pixels from the bottom-left, one tracked finger.
#include "engine/core/ContextBinding.h"
#include "engine/render/SdlInput.h"

#include "engine/graphics/OverlayPointer.h"
#include "engine/input/InputState.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace sg {
namespace {

// A window of 400 x 300 points drawn at twice the pixels (a high-DPI screen).
const PointerMetrics kHiDpi{400, 300, 800, 600};

// Fills the motion or the button member to match the type, since SDL_Event is a union. Every type
// other than motion counts as the left button.
SDL_Event Mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1 from the top-left, not as points
// like the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Key(Uint32 type, SDL_Scancode code) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  return e;
}

// One frame of events applied to the state; returns the pointer the engine sees after it.
PointerSample Frame(InputState& state, const std::vector<SDL_Event>& events) {
  // Must come before the events: it ends the previous frame's down and up marks, which would
  // otherwise show again in this sample.
  state.BeginFrame();
  for (const SDL_Event& e : events) SdlInput::Handle(e, kHiDpi, state);
  // Current() takes no argument, so the state has to be bound for as long as the pointer is read.
  ContextBinding<&EngineContext::input> scope(state);
  return OverlayPointer::Current();
}

TEST(SdlInput, MousePointsBecomeBottomLeftPixels) {
  InputState in;
  PointerSample p = Frame(in, {Mouse(SDL_MOUSEBUTTONDOWN, 100, 50)});
  EXPECT_TRUE(p.held && p.down);
  // Points scale by 800 / 400 = 2 and y flips: x = 100 * 2 = 200, y = (300 - 50) * 2 = 500.
  EXPECT_EQ(p.position, Vector2(200.0f, 500.0f));
  p = Frame(in, {Mouse(SDL_MOUSEMOTION, 400, 300)});
  EXPECT_TRUE(p.held && !p.down);
  EXPECT_EQ(p.position, Vector2(800.0f, 0.0f));
  p = Frame(in, {Mouse(SDL_MOUSEBUTTONUP, 400, 300)});
  EXPECT_TRUE(!p.held && p.up);
  // A frame without events still has to clear the up mark left by the release.
  p = Frame(in, {});
  EXPECT_FALSE(p.held || p.down || p.up);
}

TEST(SdlInput, HeldPointerMovesByRelativeMotionOnly) {
  // Mouse look: the window reports the pointer pinned in place, the motion is what counts.
  PointerMetrics held = kHiDpi;
  held.captured = true;
  InputState in;
  in.PointerMove({10.0f, 20.0f});
  SDL_Event move = Mouse(SDL_MOUSEMOTION, 200, 150);
  // SDL's yrel is negative for upward motion, so each event adds (30 * 2, 5 * 2) = (60, 10)
  // pixels.
  move.motion.xrel = 30;
  move.motion.yrel = -5;
  for (int i = 0; i < 3; ++i) SdlInput::Handle(move, held, in);
  EXPECT_EQ(in.pointerPosition(), Vector2(10.0f + 3 * 60.0f, 20.0f + 3 * 10.0f));
  // Uncaptured, a press at (200, 150) would put the pointer at (400, 300). Captured, it must press
  // the button and leave the position alone.
  SdlInput::Handle(Mouse(SDL_MOUSEBUTTONDOWN, 200, 150), held, in);
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_EQ(in.pointerPosition(), Vector2(190.0f, 50.0f));
}

TEST(SdlInput, OneFingerIsTrackedWithMultiTouchOff) {
  InputState in;
  in.multiTouchEnabled(false);
  PointerSample p = Frame(in, {Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f), Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f)});
  EXPECT_TRUE(p.held && p.down);
  EXPECT_EQ(p.position, Vector2(200.0f, 300.0f)) << "the second finger is not seen";
  EXPECT_EQ(in.touches().size(), 1u);
  // Neither the motion nor the lift of the untracked finger may move or release the pointer that
  // finger 7 holds.
  p = Frame(in, {Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f), Finger(SDL_FINGERUP, 8, 0.1f, 0.1f)});
  EXPECT_TRUE(p.held);
  EXPECT_EQ(p.position, Vector2(200.0f, 300.0f));
  // Motion and lift share a frame, so the up sample must carry the last position: 0.5 * 800 = 400,
  // (1 - 0) * 600 = 600.
  p = Frame(in, {Finger(SDL_FINGERMOTION, 7, 0.5f, 0.0f), Finger(SDL_FINGERUP, 7, 0.5f, 0.0f)});
  EXPECT_TRUE(!p.held && p.up);
  EXPECT_EQ(p.position, Vector2(400.0f, 600.0f));
}

TEST(SdlInput, KeysAndAxes) {
  InputState in;
  Frame(in, {Key(SDL_KEYDOWN, SDL_SCANCODE_D), Key(SDL_KEYDOWN, SDL_SCANCODE_UP), Key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT)});
  EXPECT_FLOAT_EQ(*in.GetAxis("Horizontal"), 1.0f);
  EXPECT_FLOAT_EQ(*in.GetAxis("Vertical"), 1.0f);
  EXPECT_TRUE(in.GetKeyDown(KeyCode::RightShift));
  // D has had no key-up event and is still held, so Left's -1 meets its +1.
  Frame(in, {Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT)});
  EXPECT_FLOAT_EQ(*in.GetAxis("Horizontal"), 0.0f) << "left and right cancel";
  EXPECT_TRUE(in.GetKey(KeyCode::RightShift));
  EXPECT_FALSE(in.GetKeyDown(KeyCode::RightShift)) << "down lasts one frame";
  in.ReleaseAll();
  in.BeginFrame();
  EXPECT_FALSE(in.GetKey(KeyCode::D));
  EXPECT_FLOAT_EQ(*in.GetAxis("Vertical"), 0.0f);
}

}  // namespace
}  // namespace sg
