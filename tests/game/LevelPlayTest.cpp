// The project's two levels played headless at 60 frames per second, with the real physics,
// scenes, fade and stored settings: the autopilot passes both (through the pointer, as a
// person would), and a slime left alone hits the first gate it does not fit at rest.
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/graphics/Joystick.h"
#include "engine/sound/AudioSource.h"
#include "game/Autopilot.h"
#include "game/Fade.h"
#include "game/GameHud.h"
#include "game/GateShape.h"
#include "game/ProjectLevels.h"

#include <memory>

namespace sg {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class LevelPlay : public test::ProjectLevels {
 protected:
  int HitEffects() {
    int n = 0;
    t.world.ForEachActiveComponent([&](Component& c) {
      if (dynamic_cast<ParticleSystem*>(&c) != nullptr && c.gameObject().name == "Gate Hit") ++n;
    });
    return n;
  }
  float SlimeZ() { return t.world.Find("Slime")->transform().position().z; }
  float Seconds(int frames) const { return static_cast<float>(frames) * kDt; }

  /// What happened while the active level played through to the next scene's load.
  struct Run {
    std::vector<int> effectShown;  ///< frame at which each gate's pass effect was first shown (-1: never)
    bool reloaded = false;         ///< the level started over (after a hit) instead of moving on
    int framesStillUp = 0;         ///< passed gates whose frame had not begun to drop in the frame of the pass
    int ghostsShownAfterPass = 0;  ///< frames in which a passed gate's ghost was still shown
    int effectsSilent = 0;         ///< pass effects shown without their sound and burst playing
    int lastPass = -1, advance = -1, fadeStart = -1, loaded = -1;
    float zAtLastPass = 0.0f, zAtAdvance = 0.0f;
    int levelOnDiskAtAdvance = -1, levelOnDiskAtFadeStart = -1;
    int hits = 0;
    bool hintAfterPress = true, bannerInGlide = false;
    bool fadingWhenLoaded = false;
  };

  Run PlayThrough(const std::string& next, int storedBefore) {
    Run r;
    // Handles, not references: a hit reloads the level, and the run then reports it.
    const Ref<GameController> gc(controller());
    const SceneObject* hudObject = t.world.Find("HUD");
    const Ref<GameHud> hud(hudObject != nullptr ? hudObject->GetComponent<GameHud>() : nullptr);
    if (!gc || !hud) {
      ADD_FAILURE() << "no level with a controller and a HUD is running";
      return r;
    }
    const int count = static_cast<int>(gc->gateList.size());
    r.effectShown.assign(static_cast<size_t>(count), -1);
    // Where each gate's frame stands before the run, to see it drop as its gate is passed.
    std::vector<const Transform*> frames;
    std::vector<float> frameY;
    for (const auto& gate : gc->gateList) {
      frames.push_back(gate->transform().Find("Frame"));
      frameY.push_back(frames.back() != nullptr ? frames.back()->localPosition().y : 0.0f);
    }
    const int start = t.frame();
    while (t.frame() - start < 3000 && t.world.activeScene().name() != next) {
      t.Step();
      const int f = t.frame();
      if (t.world.activeScene().name() == next) {
        r.loaded = f;
        r.fadingWhenLoaded = Fade::IsFading();
        break;
      }
      r.hits = std::max(r.hits, HitEffects());
      if (!gc || !hud) {
        r.reloaded = true;
        break;
      }
      for (int i = 0; i < count; ++i)
        if (const SceneObject& e = *gc->effectList[static_cast<size_t>(i)];
            r.effectShown[static_cast<size_t>(i)] < 0 && e.activeSelf()) {
          r.effectShown[static_cast<size_t>(i)] = f;
          // The slime has just gone behind the frame: the frame is already on its way down.
          const Transform* frame = frames[static_cast<size_t>(i)];
          r.framesStillUp +=
              frame != nullptr && frame->localPosition().y > frameY[static_cast<size_t>(i)] - 1.0f ? 1 : 0;
          const bool playing = e.GetComponent<AudioSource>()->isPlaying() && e.GetComponent<ParticleSystem>()->isPlaying();
          r.effectsSilent += playing ? 0 : 1;
        }
      for (int i = 0; i < std::min(gc->idx, count); ++i)
        r.ghostsShownAfterPass += gc->goastList[static_cast<size_t>(i)]->activeSelf() ? 1 : 0;
      if (gc->idx >= 1) r.hintAfterPress = r.hintAfterPress && hud->hintText().empty();
      if (r.lastPass < 0 && gc->idx >= count) {
        r.lastPass = f;
        r.zAtLastPass = SlimeZ();
      }
      if (r.lastPass >= 0 && r.advance < 0)
        r.bannerInGlide = hud->bannerText() == "Level " + std::to_string(hud->level) + " complete";
      if (r.advance < 0 && Settings::GetInt("level", 1) != storedBefore) {
        r.advance = f;
        r.zAtAdvance = SlimeZ();
        r.levelOnDiskAtAdvance = LevelOnDisk();
      }
      if (r.fadeStart < 0 && Fade::IsFading()) {
        r.fadeStart = f;
        r.levelOnDiskAtFadeStart = LevelOnDisk();
      }
    }
    return r;
  }

  void ExpectPassed(const Run& r, int newLevel) {
    EXPECT_EQ(r.hits, 0);
    ASSERT_FALSE(r.reloaded) << "the level started over";
    EXPECT_EQ(r.framesStillUp, 0) << "a passed frame hides the slime for a frame";
    EXPECT_EQ(r.ghostsShownAfterPass, 0) << "a passed gate's ghost stays in view";
    EXPECT_EQ(r.effectsSilent, 0) << "a pass effect shows its burst and plays its sound";
    for (size_t i = 0; i < r.effectShown.size(); ++i) {
      EXPECT_GE(r.effectShown[i], 0) << "gate " << i + 1 << " never passed";
      if (i > 0) {
        EXPECT_GT(r.effectShown[i], r.effectShown[i - 1]) << "gate " << i + 1;
      }
    }
    ASSERT_GE(r.lastPass, 0);
    EXPECT_EQ(r.lastPass, r.effectShown.back());
    // The closing glide: 2 s and 3 units, then the level is stored and saved at once.
    EXPECT_NEAR(Seconds(r.advance - r.lastPass), 2.0f, 1.5f * kDt);
    EXPECT_NEAR(r.zAtAdvance - r.zAtLastPass, 3.0f, 1e-3f);
    EXPECT_EQ(r.levelOnDiskAtAdvance, newLevel);
    // The fade starts 1.5 s later, with the new level already on disk.
    EXPECT_NEAR(Seconds(r.fadeStart - r.advance), 1.5f, 1.5f * kDt);
    EXPECT_EQ(r.levelOnDiskAtFadeStart, newLevel);
    EXPECT_TRUE(r.bannerInGlide);
    EXPECT_TRUE(r.fadingWhenLoaded) << "the next level loads behind the fade";
    EXPECT_NEAR(Seconds(r.loaded - r.fadeStart), 0.3f, 2.5f * kDt);
  }

  /// Steps until the fade overlay has cleared and gone; false after a second.
  bool FadeClears() {
    for (int i = 0; i < 60; ++i) {
      if (!Fade::IsFading() && t.world.Find("~Fade") == nullptr) return true;
      t.Step();
    }
    return false;
  }
};

TEST_F(LevelPlay, AutopilotPassesLevelOneThenLevelTwo) {
  t.world.SetInputSource(std::make_unique<Autopilot>(t.world));
  Open("GameScene_1");
  const Run one = PlayThrough("GameScene_2", 1);
  ExpectPassed(one, 2);
  EXPECT_TRUE(one.hintAfterPress);
  EXPECT_EQ(one.effectShown.size(), 10u);
  ASSERT_TRUE(FadeClears());
  EXPECT_EQ(Fade::Count(), 0);

  const Run two = PlayThrough("GameScene_1", 2);
  ExpectPassed(two, 1);
  EXPECT_EQ(two.effectShown.size(), 12u);
  EXPECT_EQ(LevelOnDisk(), 1);
  ASSERT_TRUE(FadeClears());
}

TEST_F(LevelPlay, WithoutInputTheSlimeHitsTheFirstGateItDoesNotFitAtRest) {
  Open("GameScene_1");
  GameController* gc = controller();
  int firstShaped = -1;
  for (size_t i = 0; i < gc->gateList.size() && firstShaped < 0; ++i)
    if (gc->gateList[i]->GetComponent<GateShape>()->deformation > 0.0f) firstShaped = static_cast<int>(i);
  ASSERT_GT(firstShaped, 0) << "level 1 starts with the rest shape";

  int hitFrame = -1;
  for (int i = 0; i < 1200 && hitFrame < 0; ++i) {
    t.Step();
    if (HitEffects() > 0) hitFrame = t.frame();
  }
  ASSERT_GE(hitFrame, 0);
  EXPECT_EQ(gc->idx, firstShaped);
  int thuds = 0;
  t.world.ForEachActiveComponent([&](Component& c) {
    const auto* audio = dynamic_cast<AudioSource*>(&c);
    if (audio != nullptr && c.gameObject().name == "Gate Hit") thuds += audio->isPlaying() ? 1 : 0;
  });
  EXPECT_EQ(thuds, HitEffects()) << "every hit effect plays its thud";
  // After the hit: "Try again", and no stick for a press to show.
  EXPECT_EQ(t.world.Find("HUD")->GetComponent<GameHud>()->hintText(), "Try again");
  EXPECT_FALSE(gc->joystick->enabled());
  const float gateZ = gc->gateList[static_cast<size_t>(firstShaped)]->transform().position().z;
  EXPECT_LT(SlimeZ(), gateZ);

  // Recoil, rest, and the same level again behind a fade 3 s after the hit.
  const Ref<GameController> old(gc);
  int reload = -1;
  for (int i = 0; i < 400 && reload < 0; ++i) {
    t.Step();
    if (!old) reload = t.frame();
  }
  ASSERT_GE(reload, 0);
  EXPECT_EQ(t.world.activeScene().name(), "GameScene_1");
  EXPECT_NEAR(Seconds(reload - hitFrame), 3.3f, 3.0f * kDt);
  EXPECT_EQ(controller()->idx, 0);
  EXPECT_EQ(LevelOnDisk(), -1) << "a failure stores nothing";
  ASSERT_TRUE(FadeClears());
}

}  // namespace
}  // namespace sg
