// The gate run's overlay on the project's levels: the layout at any window shape, the ghost's
// fit tint, the pause, and what the HUD shows around a hit and the level end.
#include "engine/core/Time.h"
#include "engine/graphics/Joystick.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/input/InputState.h"
#include "game/GameHud.h"
#include "game/GateShape.h"
#include "game/GhostFit.h"
#include "game/PauseOverlay.h"
#include "game/ProjectLevels.h"
#include "support/ScriptedPointer.h"

#include <memory>

namespace sg {
namespace {

// Portrait, landscape and square windows: the title never reaches the bar, the banner keeps
// below the bar, and everything stays on the screen.
TEST(GameHudLayout, PartsKeepApartInEveryWindowShape) {
  const Vector2 sizes[] = {{540, 960}, {1080, 1920}, {960, 540}, {1920, 1080}, {300, 300}, {2400, 600}};
  for (const Vector2& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
    const GameHud::Layout l = GameHud::LayoutFor(size);
    EXPECT_LE(l.title.yMax(), l.bar.y);
    EXPECT_LE(l.bar.yMax(), l.banner.y);
    EXPECT_LE(l.banner.yMax(), l.hint.y);
    EXPECT_LE(l.hint.yMax(), size.y);
    EXPECT_GE(l.bar.x - 0.5f * l.bar.height, 0.0f);
    EXPECT_LE(l.bar.xMax() + 0.5f * l.bar.height, size.x);
  }
}

/// The primary pointer, and an Escape press, as the test sets them before each frame.
class PointerAndEscape final : public InputSource {
 public:
  bool held = false;
  Vector2 position{0.0f};
  bool escape = false;  ///< press Escape in the next frame (released in the one after)

  void Poll(InputState& state, int frame, float time) override {
    _pointer.held = held;
    _pointer.position = position;
    _pointer.Poll(state, frame, time);
    if (_escapeDown) state.KeyUp(KeyCode::Escape);
    _escapeDown = escape;
    if (escape) state.KeyDown(KeyCode::Escape);
    escape = false;
  }

 private:
  test::ScriptedPointer _pointer;
  bool _escapeDown = false;
};

class GameHudPlay : public test::ProjectLevels {
 protected:
  GameHudPlay() {
    auto input = std::make_unique<PointerAndEscape>();
    pointer = input.get();
    t.world.SetInputSource(std::move(input));
  }
  ~GameHudPlay() override { Time::timeScale(1.0f); }
  GameHud& hud() { return *t.world.Find("HUD")->GetComponent<GameHud>(); }
  Transform& slime() { return t.world.Find("Slime")->transform(); }
  /// Presses low in the middle, then drags to the deflection (in joystick radii).
  void Drag(const Vector2& deflection) {
    const Vector2 screen(540.0f, 960.0f);
    pointer->position = Vector2(270.0f, 200.0f);
    pointer->held = true;
    t.Step();
    pointer->position += deflection * controller()->joystick->RadiusPixels(screen);
    t.Step();
  }
  PointerAndEscape* pointer = nullptr;
};

// The ghost of the next gate says whether the slime's shape of the moment fits: red at rest
// before level 1's first tall gate, green once the stick is dragged all the way up, red again
// for a quarter drag; the colour is the one GateShape::Admits gives.
TEST_F(GameHudPlay, GhostTintSaysWhetherTheSlimeFits) {
  Open("GameScene_1");
  GameController& gc = *controller();
  int tall = -1;
  for (size_t i = 0; i < gc.gateList.size() && tall < 0; ++i)
    if (gc.gateList[i]->GetComponent<GateShape>()->deformation > 0.0f) tall = static_cast<int>(i);
  ASSERT_GE(tall, 0);
  while (gc.idx < tall) t.Step();
  const SceneObject& ghost = *gc.goastList[static_cast<size_t>(tall)];
  const GhostFit& fit = *ghost.GetComponent<GhostFit>();
  auto tint = [&] { return fit.body->sharedMaterial()->color; };
  t.Step();
  EXPECT_FALSE(fit.fits());
  EXPECT_EQ(tint(), fit.missColor);
  const Vector2 full = gc.gateList[static_cast<size_t>(tall)]->GetComponent<GateShape>()->deflection();
  Drag(full);
  EXPECT_TRUE(fit.fits());
  EXPECT_EQ(tint(), fit.fitColor);
  pointer->position = Vector2(270.0f, 200.0f) + 0.25f * full * gc.joystick->RadiusPixels(Vector2(540.0f, 960.0f));
  t.Step();
  EXPECT_FALSE(fit.fits());
  EXPECT_EQ(tint(), fit.missColor);
}

// A finger resting still, a few pixels off its press, leaves the slime upright and round.
TEST_F(GameHudPlay, AFingerRestingStillDoesNotTurnTheSlime) {
  Open("GameScene_1");
  pointer->position = Vector2(270.0f, 200.0f);
  pointer->held = true;
  t.Step();
  pointer->position += Vector2(2.0f, 1.0f);
  t.Step(3);
  EXPECT_EQ(slime().eulerAngles().z, 0.0f);
  EXPECT_EQ(slime().localScale(), Vector3(1.0f));
}

// Escape, or the world suspended (the window lost focus), stops time with the pause text; the
// press that resumes does not steer, and the run goes on from where it stood.
TEST_F(GameHudPlay, EscapeOrLosingFocusPausesUntilAPress) {
  for (const bool byFocus : {false, true}) {
    SCOPED_TRACE(byFocus ? "focus lost" : "Escape");
    Open("GameScene_1");
    t.Step(10);
    if (byFocus) {
      ++t.world.suspensions;
    } else {
      pointer->escape = true;
    }
    t.Step();
    EXPECT_TRUE(PauseOverlay::paused());
    const float z = slime().position().z;
    t.Step(30);
    EXPECT_EQ(slime().position().z, z) << "time stands still";
    EXPECT_TRUE(PauseOverlay::paused());
    pointer->position = Vector2(270.0f, 200.0f);
    pointer->held = true;
    t.Step();
    EXPECT_FALSE(PauseOverlay::paused());
    EXPECT_FALSE(controller()->joystick->pressed()) << "the press that resumes is not a steer";
    t.Step();
    EXPECT_GT(slime().position().z, z);
    pointer->held = false;
    t.Step();
  }
}

// A pause right after a release, mid-revert: the revert waits with game time, and no new
// one starts each frame of the pause; after it the shape eases back to rest.
TEST_F(GameHudPlay, APauseMidRevertPilesUpNoReverts) {
  Open("GameScene_1");
  Drag(Vector2(0.0f, 2.0f));
  pointer->held = false;
  pointer->escape = true;
  t.Step();
  ASSERT_TRUE(PauseOverlay::paused());
  t.Step();
  const int routines = t.world.routines().count();
  const float v = controller()->v;
  EXPECT_GT(v, 0.0f);
  t.Step(120);
  EXPECT_EQ(t.world.routines().count(), routines);
  EXPECT_EQ(controller()->v, v);
  pointer->held = true;
  t.Step();
  pointer->held = false;
  t.Step(30);
  EXPECT_EQ(controller()->v, 0.0f);
}

// Without input the slime hits level 1's first tall gate: a red flash, "Try again" and no
// stick until the reload; the next load shows the hint again with the stick back.
TEST_F(GameHudPlay, AHitSaysTryAgainAndHidesTheStick) {
  Open("GameScene_1");
  const Ref<GameController> gc(controller());
  while (gc && !hud().failed()) t.Step();
  ASSERT_TRUE(gc);
  EXPECT_EQ(hud().hintText(), "Try again");
  t.Step();
  EXPECT_FALSE(gc->joystick->enabled());
  pointer->held = true;
  t.Step();
  EXPECT_FALSE(gc->joystick->pressed());
  pointer->held = false;
  while (gc) t.Step();
  t.Step();
  EXPECT_EQ(hud().hintText(), "hold and drag to squeeze");
  EXPECT_TRUE(controller()->joystick->enabled());
}

}  // namespace
}  // namespace sg
