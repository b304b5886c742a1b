#include "anim/SimpleEasing.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "game/GameController.h"
#include "game/LevelFixture.h"
#include "support/CaseNames.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace sg {
namespace {

using test::ExpectNear;

using test::PrintTo;

using test::GateSpec;
using test::LevelFixture;
using test::LevelLayout;

constexpr float kFrame = 1.0f / 64.0f;  // 8 units per second: exactly 0.125 per frame

// --- Steering -------------------------------------------------------------------------------

struct SteerCase {
  const char* name;
  Vector2 deflection;  ///< in joystick radii (clamped to 1 by the joystick)
  Vector3 scale;
  float eulerZ;        ///< degrees in [0, 360)
  float sensorX;       ///< local x of the right sensor
};

class Steering : public LevelFixture, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(Steering, JoystickDirectionGivesScaleAndTurn) {
  const SteerCase& c = GetParam();
  UseLevel({{{100.0f, false}}});
  t.Step();
  Deflect(c.deflection.x, c.deflection.y);
  ExpectNear(slime().localScale(), c.scale, 1e-4f);
  EXPECT_NEAR(slime().eulerAngles().z, c.eulerZ, 1e-3f);
  EXPECT_NEAR(controller().colliderR->transform().localPosition().x, c.sensorX, 1e-5f);
  EXPECT_NEAR(controller().colliderL->transform().localPosition().x, -c.sensorX, 1e-5f);
  // The ghost at the next gate mirrors the shape but stays where it stands.
  ExpectNear(object("Ghost 1").transform().localScale(), c.scale, 1e-4f);
  ExpectNear(object("Ghost 1").transform().position(), Vector3(0.0f, 0.0f, 100.0f), 1e-4f);
}

// Just above right: a = atan2(0.01, 1) in degrees, turned by a - 90 (wrapped into [0, 360)).
const float kJustAboveRight = 270.0f + std::atan2(0.01f, 1.0f) * 57.29578f;

INSTANTIATE_TEST_SUITE_P(
    Directions, Steering,
    ::testing::Values(SteerCase{"Rest", {0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 0.0f, 0.75f},
                      SteerCase{"Up", {0.0f, 2.0f}, {0.5f, 2.0f, 1.0f}, 0.0f, 0.5f},
                      SteerCase{"HalfUp", {0.0f, 0.5f}, {0.75f, 1.5f, 1.0f}, 0.0f, 0.625f},
                      SteerCase{"Left", {-2.0f, 0.0f}, {0.5f, 2.0f, 1.0f}, 90.0f, 0.5f},
                      SteerCase{"Down", {0.0f, -2.0f}, {0.5f, 2.0f, 1.0f}, 180.0f, 0.5f},
                      SteerCase{"JustAboveRight", {1.0f, 0.01f}, {0.5f, 2.0f, 1.0f}, kJustAboveRight, 0.5f},
                      SteerCase{"ExactlyRight", {2.0f, 0.0f}, {0.5f, 2.0f, 1.0f}, 0.0f, 0.5f}),
    test::CaseName());

// --- Forward movement and gates -----------------------------------------------------------------

class GateRun : public LevelFixture {
 protected:
  GateRun() : LevelFixture(kFrame) {}
};

TEST_F(GateRun, MovesForwardWithTheCameraAtItsStartingOffset) {
  UseLevel({{{100.0f, false}}});
  t.Step(10);
  // The first pass runs as the level loads (frame 1), so ten frames make ten steps.
  ExpectNear(slime().position(), Vector3(0.0f, 0.0f, 1.25f), 0.0f);
  ExpectNear(object("Main Camera").transform().position(), Vector3(0.0f, 3.0f, -4.75f), 1e-6f);
}

struct GateTestCase {
  const char* name;
  float gateZ;
  int passFrame;  ///< the frame whose pass shows the effect
};

class GateTest : public LevelFixture, public ::testing::WithParamInterface<GateTestCase> {
 protected:
  GateTest() : LevelFixture(kFrame) {}
};

// The test is slime z >= gate z: a slime exactly at the gate (0.5 after four steps) passes it
// in the next pass; one a hair further on, a pass later. With one gate that is the level end:
// the forward step of that pass is skipped and the glide starts where the slime stands.
TEST_P(GateTest, GreaterOrEqualPassesAndOneGateEndsTheLevel) {
  const GateTestCase c = GetParam();
  UseLevel({{{c.gateZ, false}}});
  t.Step(c.passFrame - 1);
  EXPECT_FALSE(object("Effect 1").activeSelf());
  const float before = slime().position().z;
  t.Step();
  EXPECT_TRUE(object("Effect 1").activeSelf());
  EXPECT_EQ(controller().idx, 1);
  EXPECT_EQ(slime().position().z, before);  // glide value 0: no jump, no forward step
}

INSTANTIATE_TEST_SUITE_P(Boundaries, GateTest,
                         ::testing::Values(GateTestCase{"SlimeExactlyAtTheGate", 0.5f, 5},
                                           GateTestCase{"SlimeAHairShortOfTheGate", 0.51f, 6}),
                         test::CaseName());

TEST_F(GateRun, PassingAGateMovesTheGhostOnAndShowsItsEffect) {
  UseLevel({{{1.0f, false}, {50.0f, false}}});
  t.Step();
  EXPECT_TRUE(object("Ghost 1").activeSelf());
  EXPECT_FALSE(object("Ghost 2").activeSelf());
  Deflect(0.0f, 2.0f);
  StepUntil([&] { return controller().idx == 1; });
  EXPECT_TRUE(object("Effect 1").activeSelf());
  EXPECT_FALSE(object("Effect 2").activeSelf());
  EXPECT_FALSE(object("Ghost 1").activeSelf());
  EXPECT_TRUE(object("Ghost 2").activeSelf());
  ExpectNear(object("Ghost 2").transform().localScale(), Vector3(0.5f, 2.0f, 1.0f), 1e-4f);
  EXPECT_EQ(controller().slimeGoast.get(), &object("Ghost 2"));
}

// The last gate: 2 s glide of 3 units (QuartOut), the stored level advanced and saved, 1.5 s
// later the next level fades in; the fade clears and goes on the new level.
TEST_F(GateRun, LastGateGlidesAdvancesThenFadesToTheNextLevel) {
  UseLevel({{{0.5f, false}}});
  t.Step(5);
  const Vector3 start = slime().position();
  const Vector3 camera = object("Main Camera").transform().position();
  t.Step(64);  // 1 s: QuartOut(0.5) = 0.9375 of the way
  EXPECT_NEAR(slime().position().z, start.z + 3.0f * 0.9375f, 1e-4f);
  ExpectNear(object("Main Camera").transform().position(), camera, 0.0f);  // the camera stays behind
  EXPECT_EQ(LevelOnDisk(), -1);
  t.Step(64);  // 2 s: the glide ends and the level advances at once
  EXPECT_EQ(slime().position().z, start.z + 3.0f);
  EXPECT_EQ(Settings::GetInt("level", -1), 2);
  EXPECT_EQ(LevelOnDisk(), 2);  // saved before the fade
  EXPECT_FALSE(Fade::IsFading());
  const int fadeFrame = StepUntil([&] { return t.world.Find("~Fade") != nullptr; });
  EXPECT_EQ(fadeFrame, 96);  // 1.5 s
  StepUntil([&] { return t.world.activeScene().name() == "GameScene_2"; }, 64);
  EXPECT_EQ(loads["GameScene_2"], 1);
  EXPECT_TRUE(Fade::IsFading());
  EXPECT_EQ(controller().idx, 0);
  EXPECT_GT(StepUntil([&] { return !Fade::IsFading(); }, 64), 0);
  EXPECT_EQ(t.world.Find("~Fade"), nullptr);
}

// --- Finger lifted ----------------------------------------------------------------------------

TEST_F(GateRun, FingerUpStartsARevertEveryFrameUntilTheShapeIsAtRest) {
  UseLevel({{{100.0f, false}}});
  t.Step();
  Deflect(-2.0f, 0.0f);  // lying left: v = 1, turned 90
  ASSERT_FLOAT_EQ(controller().v, 1.0f);
  pointer->held = false;
  int running = t.world.routines().count();
  EXPECT_EQ(running, 1);  // moveLoop alone
  for (int i = 0; i < 5; ++i) {
    t.Step();
    EXPECT_EQ(t.world.routines().count(), running + 1) << "frame " << i;
    running = t.world.routines().count();
  }
  // BackOut overshoots: the slime turns wider and shorter than at rest on the way back.
  float smallestV = 1.0f;
  for (int i = 0; i < 64; ++i) {
    t.Step();
    smallestV = std::min(smallestV, controller().v);
  }
  EXPECT_LT(smallestV, 0.0f);
  EXPECT_EQ(t.world.routines().count(), 1);
  EXPECT_EQ(controller().v, 0.0f);
  ExpectNear(slime().localScale(), Vector3(1.0f, 1.0f, 1.0f), 0.0f);
  ExpectNear(slime().eulerAngles(), Vector3(0.0f), 1e-4f);
  EXPECT_EQ(controller().colliderL->transform().localPosition(), Vector3(-0.75f, 1.0f, 0.0f));
  EXPECT_EQ(controller().colliderR->transform().localPosition(), Vector3(0.75f, 1.0f, 0.0f));
}

TEST_F(GateRun, FingerNeverDownLeavesNothingToRevert) {
  UseLevel({{{100.0f, false}}});
  t.Step(10);
  EXPECT_EQ(t.world.routines().count(), 1);  // each revert of v = 0 ends in its first poll
  ExpectNear(slime().localScale(), Vector3(1.0f), 0.0f);
}

// --- Failure --------------------------------------------------------------------------------------

// No input: the top sensor meets the first gate's bar. One hit effect at the point of the bar's
// bounds closest to the slime, with the template's rotation; recoil to (x, -5, z - 8) with depth
// scale 1 after 0.5 s; the same level reloads 3 s after the hit plus the fade-out.
TEST_F(GateRun, HitWithoutInputRecoilsAndReloadsTheSameLevel) {
  UseLevel({{{10.0f, true}, {20.0f, false}}});
  Vector3 atHit(0.0f);
  const int hitFrame = StepUntil([&] {
    if (hitEffects().empty()) atHit = slime().position();
    return !hitEffects().empty();
  });
  ASSERT_GT(hitFrame, 0);
  ASSERT_EQ(hitEffects().size(), 1u);
  SceneObject& effect = *hitEffects()[0];
  ExpectNear(effect.transform().position(), Vector3(0.0f, 1.75f, 9.9f), 1e-4f);
  ExpectNear(effect.transform().eulerAngles(), Vector3(0.0f, 45.0f, 0.0f), 1e-3f);
  EXPECT_EQ(effect.transform().parent(), nullptr);
  EXPECT_FALSE(object("Ghost 1").activeSelf());
  EXPECT_FLOAT_EQ(slime().localScale().z, 0.5f);  // squashed at the instant of the hit

  t.Step(32);  // 0.5 s
  ExpectNear(slime().position(), Vector3(atHit.x, -5.0f, atHit.z - 8.0f), 0.0f);
  EXPECT_EQ(slime().localScale(), Vector3(1.0f, 1.0f, 1.0f));
  EXPECT_EQ(controller().idx, 0);

  const int reload = StepUntil([&] { return loads["GameScene_1"] == 2; });
  // 3 s (192 frames) of scaled time, one update to record the fade's start, 0.3 s of fade-out
  // (20 frames), and the load at the start of the next frame.
  EXPECT_EQ(32 + reload, 192 + 1 + 20 + 1);
  EXPECT_EQ(slime().position(), Vector3(0.0f, 0.0f, 0.125f));
  EXPECT_TRUE(hitEffects().empty());
  EXPECT_EQ(LevelOnDisk(), -1);
}

// A hit while lying left at full deflection: the handler's one revert eases v, the scale and
// the turn back over 0.25 s (BackOut, overshooting by the middle), while the depth squash is
// undone within the first third of the 0.5 s recoil. Frames of 1/64 s.
TEST_F(GateRun, RevertAndSquashAfterAHitRunAtTheirSpeeds) {
  UseLevel({{{100.0f, true}}});
  t.Step();
  Deflect(-2.0f, 0.0f);
  ASSERT_FLOAT_EQ(controller().v, 1.0f);
  controller().onTriggerEnter(*controller().colliderB, *object("Frame 1").GetComponent<Collider>());
  struct Pin {
    int frame;
    float depthScale;  ///< lerp(0.5, 1, min(3 t, 1)) with t = frame / 32
  } pins[] = {{4, 0.6875f}, {8, 0.875f}, {11, 1.0f}, {16, 1.0f}};
  int stepped = 0;
  for (const Pin& pin : pins) {
    t.Step(pin.frame - stepped);
    stepped = pin.frame;
    SCOPED_TRACE("frame " + std::to_string(pin.frame));
    const float eased = SimpleEasing::BackOut(std::min(static_cast<float>(pin.frame) / 16.0f, 1.0f));
    const float v = 1.0f - eased;
    EXPECT_NEAR(controller().v, v, 1e-5f);
    EXPECT_NEAR(slime().localScale().x, 1.0f - 0.5f * v, 1e-5f);
    EXPECT_NEAR(slime().localScale().y, 1.0f + v, 1e-5f);
    EXPECT_NEAR(slime().localScale().z, pin.depthScale, 1e-5f);
    // The turn eases with the clamped value: upright once BackOut passes 1.
    EXPECT_NEAR(std::remainder(slime().eulerAngles().z - 90.0f * (1.0f - std::min(eased, 1.0f)), 360.0f), 0.0f, 1e-3f);
  }
  EXPECT_LT(1.0f - SimpleEasing::BackOut(0.5f), 0.0f) << "the middle frame pins the overshoot";
}

// A second entry runs the whole handler again: a second hit effect, a second recoil from where
// the slime is then, and a second reload after the first.
TEST_F(GateRun, SecondTriggerEntryRunsTheHandlerAgain) {
  UseLevel({{{10.0f, true}}});
  StepUntil([&] { return !hitEffects().empty(); });
  t.Step(8);
  const Vector3 second = slime().position();
  Collider& bar = *object("Frame 1").GetComponent<Collider>();
  controller().onTriggerEnter(*controller().colliderB, bar);
  ASSERT_EQ(hitEffects().size(), 2u);
  ExpectNear(hitEffects()[1]->transform().position(), bar.ClosestPointOnBounds(second), 1e-4f);
  t.Step(32);
  ExpectNear(slime().position(), Vector3(second.x, -5.0f, second.z - 8.0f), 0.0f);
  StepUntil([&] { return Fade::Count() == 2; }, 200);
  EXPECT_EQ(Fade::Count(), 2);
  StepUntil([&] { return !Fade::IsFading(); }, 200);
  EXPECT_EQ(loads["GameScene_1"], 3);
}

// A hit during the closing glide stops moveLoop before its level advance.
TEST_F(GateRun, HitDuringTheGlideDoesNotAdvanceTheLevel) {
  UseLevel({{{0.5f, false}}, 1.5f});
  StepUntil([&] { return !hitEffects().empty(); }, 200);
  ASSERT_EQ(controller().idx, 1);
  const int sensorsHit = static_cast<int>(hitEffects().size());
  EXPECT_EQ(sensorsHit, 4);  // the wall meets every sensor in the same step
  StepUntil([&] { return loads["GameScene_1"] == 2; });
  EXPECT_EQ(t.world.activeScene().name(), "GameScene_1");
  EXPECT_EQ(Settings::GetInt("level", -1), -1);
  EXPECT_EQ(LevelOnDisk(), -1);
  EXPECT_EQ(loads["GameScene_2"], 0);
}

// --- Destroyed list members -----------------------------------------------------------------------

struct DestroyedCase {
  const char* name;
  const char* object;   ///< destroys itself a little later, as an effect with HitPSControl does
  int after;            ///< frames run before
  const char* warning;  ///< what the one warning line says
  const char* dark;     ///< a pass effect that must stay hidden (or null)
};

class DestroyedMember : public LevelFixture, public ::testing::WithParamInterface<DestroyedCase> {
 protected:
  DestroyedMember() : LevelFixture(kFrame) {}
};

// Gates at z 2, 4 and 6 (passed in frames 17, 33 and 49). The entry is first asked to go (it
// is skipped from then on) and a frame later really gone (its handle reads null).
TEST_P(DestroyedMember, IsSkippedWithOneWarningAndTheRunGoesOn) {
  const DestroyedCase& c = GetParam();
  UseLevel({{{2.0f, false}, {4.0f, false}, {6.0f, false}}});
  t.Step(c.after);
  LogCapture log;
  Object::Destroy(&object(c.object), 2.0f * kFrame);
  ASSERT_GT(StepUntil([&] { return controller().idx == 3; }, 100), 0);
  EXPECT_GT(StepUntil([&] { return Settings::GetInt("level", -1) == 2; }, 200), 0);  // the level ends as usual
  const std::vector<std::string> errors = log.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], std::string("warning: GameController on \"Game Controller\": ") + c.warning);
  for (const char* effect : {"Effect 1", "Effect 2", "Effect 3"}) {
    const SceneObject* e = t.world.Find(effect);
    if (e != nullptr) {
      EXPECT_EQ(e->activeSelf(), c.dark == nullptr || effect != std::string(c.dark)) << effect;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DestroyedMember,
    ::testing::Values(
        DestroyedCase{"GateAhead", "Gate 2", 1, "gateList[1] was destroyed; the run skips that gate", "Effect 2"},
        DestroyedCase{"GateBeingApproached", "Gate 1", 10, "gateList[0] was destroyed; the run skips that gate",
                      "Effect 1"},
        DestroyedCase{"LastGate", "Gate 3", 20, "gateList[2] was destroyed; the run skips that gate", "Effect 3"},
        DestroyedCase{"GhostShown", "Ghost 1", 1, "goastList[0] was destroyed; no ghost at that gate", nullptr},
        DestroyedCase{"GhostAhead", "Ghost 2", 1, "goastList[1] was destroyed; no ghost at that gate", nullptr},
        DestroyedCase{"PassEffect", "Effect 1", 1, "effectList[0] was destroyed; no pass effect at that gate",
                      nullptr}),
    test::CaseName());

TEST_F(GateRun, ADestroyedSlimeStopsTheRunWithOneLine) {
  UseLevel({{{2.0f, false}, {4.0f, false}}});
  t.Step(5);
  LogCapture log;
  Object::Destroy(&object("Slime"));  // its sensors go with it
  t.Step(60);
  EXPECT_EQ(log.texts(LogLevel::Error),
            std::vector<std::string>{"GameController on \"Game Controller\": slime was destroyed; the run stops"});
  EXPECT_EQ(controller().idx, 0);
}

// --- Broken levels -----------------------------------------------------------------------------

struct BrokenCase {
  const char* name;
  void (*breakIt)(GameController&);
  const char* field;
};

class BrokenLevel : public LevelFixture, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenLevel, OneErrorLineNamingTheFieldAndNoRun) {
  const BrokenCase& c = GetParam();
  GameController* broken = nullptr;
  t.world.buildList().Add("Broken", [&](World& w, Scene&) {
    // The fixture's level, with one field broken before it wakes.
    SceneObject& o = w.CreateObject("Game Controller");
    GameController& gc = o.AddComponent<GameController>();
    SceneObject& s = w.CreateObject("Slime");
    gc.slime = &s.transform();
    gc.mainCamera = &w.CreateObject("Main Camera").AddComponent<Camera>();
    for (Ref<CollisionReceiver>* sensor : {&gc.colliderT, &gc.colliderB, &gc.colliderL, &gc.colliderR}) {
      SceneObject& so = w.CreateObject("Sensor");
      so.transform().SetParent(&s.transform(), false);
      *sensor = &so.AddComponent<CollisionReceiver>();
    }
    gc.joystick = &w.CreateObject("Joystick").AddComponent<Joystick>();
    for (int i = 0; i < 2; ++i) {
      gc.gateList.push_back(&w.CreateObject("Gate"));
      gc.goastList.push_back(&w.CreateObject("Ghost"));
      gc.effectList.push_back(&w.CreateObject("Effect"));
    }
    gc.hitEffectPrefab.object = hitEffect;
    c.breakIt(gc);
    broken = &gc;
    return Result<void>{};
  });
  LogCapture log;
  t.world.LoadScene("Broken");
  t.Step(3);
  const std::vector<std::string> errors = log.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(c.field), std::string::npos) << errors[0];
  EXPECT_EQ(t.world.routines().count(), 0);
  EXPECT_EQ(t.world.Find("Slime")->transform().position(), Vector3(0.0f));
  EXPECT_FALSE(broken->enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Invariants, BrokenLevel,
    ::testing::Values(
        BrokenCase{"NoGates", [](GameController& g) { g.gateList.clear(); }, "gateList is empty"},
        BrokenCase{"FewerGhosts", [](GameController& g) { g.goastList.pop_back(); }, "goastList has 1 entries for 2"},
        BrokenCase{"MissingEffect", [](GameController& g) { g.effectList[1] = nullptr; }, "effectList[1]"},
        BrokenCase{"MissingGate", [](GameController& g) { g.gateList[0] = nullptr; }, "gateList[0]"},
        BrokenCase{"NoSlime", [](GameController& g) { g.slime = nullptr; }, "slime"},
        BrokenCase{"NoSensor", [](GameController& g) { g.colliderL = nullptr; }, "colliderL"},
        BrokenCase{"NoJoystick", [](GameController& g) { g.joystick = nullptr; }, "joystick"},
        BrokenCase{"NoHitEffect", [](GameController& g) { g.hitEffectPrefab = {}; }, "hitEffectPrefab"}),
    test::CaseName());

}  // namespace
}  // namespace sg
