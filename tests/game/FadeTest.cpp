#include "game/Fade.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Canvas.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Joystick.h"
#include "engine/graphics/Screen.h"
#include "engine/render/GlRenderer.h"
#include "game/GameHud.h"
#include "support/CaseNames.h"
#include "support/ScriptedPointer.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace sg {
namespace {

using test::PrintTo;

constexpr float kFrame = 1.0f / 16.0f;  // 0.3 s of fade is 4.8 frames

class FadeTest : public ::testing::Test {
 protected:
  FadeTest() : t(kFrame) {
    for (const char* name : {"A", "B"})
      t.world.buildList().Add(name, [this, name](World& w, Scene&) {
        ++loads[name];
        w.CreateObject(std::string("In ") + name);
        return Result<void>{};
      });
    t.world.LoadScene("A");
    t.Step();
  }
  void SetUp() override { ASSERT_EQ(Fade::Count(), 0); }

  /// The overlay's image; a failure (not a crash) when there is none.
  Image* image() {
    SceneObject* object = t.world.Find("~Fade_Image");
    Image* img = object != nullptr ? object->GetComponent<Image>() : nullptr;
    if (img == nullptr) ADD_FAILURE() << "no ~Fade_Image with an Image";
    return img;
  }
  /// The overlay's alpha, or -1 without an overlay.
  float alpha() {
    const Image* img = image();
    return img != nullptr ? img->color.a : -1.0f;
  }

  test::TestWorld t;
  std::map<std::string, int> loads;
};

struct TimingCase {
  const char* name;
  float timeScale;
};

class FadeTiming : public FadeTest, public ::testing::WithParamInterface<TimingCase> {};

// Frame by frame: the first update records the start; the alpha rises over 0.3 s of real time;
// the update that reaches it turns opaque, re-arms the fade-in and requests the load; the load
// happens at the start of the next frame, the overlay survives it, clears over 0.3 s and goes.
// A time scale of 0 changes nothing.
TEST_P(FadeTiming, LoadSceneFadesOutLoadsAndFadesIn) {
  Time::timeScale(GetParam().timeScale);
  Fade& fade = Fade::LoadScene("B");
  EXPECT_TRUE(Fade::IsFading());
  EXPECT_EQ(alpha(), 0.0f);
  EXPECT_EQ(fade.mode, Fade::Mode::FadeOut);
  t.Step();  // start recorded
  EXPECT_EQ(alpha(), 0.0f);
  t.Step(2);
  EXPECT_NEAR(alpha(), 0.125f / 0.3f, 1e-5f);
  t.Step(2);
  EXPECT_LT(alpha(), 1.0f);
  EXPECT_EQ(loads["B"], 0);
  t.Step();  // 0.3125 s: opaque, In() armed, load requested
  EXPECT_EQ(alpha(), 1.0f);
  EXPECT_EQ(fade.mode, Fade::Mode::FadeIn);
  EXPECT_EQ(loads["B"], 0);
  t.Step();  // the load, and the fade-in's start recorded
  EXPECT_EQ(loads["B"], 1);
  EXPECT_NE(t.world.Find("In B"), nullptr);
  EXPECT_EQ(t.world.Find("In A"), nullptr);
  ASSERT_NE(t.world.Find("~Fade"), nullptr);
  EXPECT_EQ(alpha(), 1.0f);
  EXPECT_TRUE(Fade::IsFading());
  t.Step(2);
  EXPECT_NEAR(alpha(), 1.0f - 0.125f / 0.3f, 1e-5f);
  t.Step(3);  // 0.3125 s: clear, End
  EXPECT_EQ(alpha(), 0.0f);
  EXPECT_TRUE(Fade::IsFading());
  std::weak_ptr<Texture2D> texture = fade.texture2D;
  t.Step();  // End: gone
  EXPECT_FALSE(Fade::IsFading());
  EXPECT_EQ(t.world.Find("~Fade"), nullptr);
  EXPECT_EQ(t.world.Find("~Fade_Image"), nullptr);
  EXPECT_TRUE(texture.expired());
  EXPECT_EQ(loads["B"], 1);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, FadeTiming,
                         ::testing::Values(TimingCase{"Normal", 1.0f}, TimingCase{"Paused", 0.0f}),
                         test::CaseName());

TEST_F(FadeTest, OverlayObjectsAndTexture) {
  Fade& fade = Fade::Out();
  SceneObject& root = *t.world.Find("~Fade");
  EXPECT_EQ(&fade.gameObject(), &root);
  EXPECT_EQ(root.scene(), &t.world.persistentScene());
  ASSERT_NE(root.GetComponent<Canvas>(), nullptr);
  EXPECT_EQ(root.GetComponent<Canvas>()->sortingOrder, 100);
  EXPECT_EQ(root.GetComponent<Canvas>()->renderMode, RenderMode::ScreenSpaceOverlay);
  EXPECT_NE(root.GetComponent<PointerRaycaster>(), nullptr);
  ASSERT_EQ(root.transform().childCount(), 1);
  EXPECT_EQ(root.transform().GetChild(0)->gameObject().name, "~Fade_Image");
  ASSERT_NE(image(), nullptr);
  Image& img = *image();
  EXPECT_EQ(fade.rawImage.get(), &img);
  EXPECT_EQ(img.anchorMin, Vector2(0.0f, 0.0f));
  EXPECT_EQ(img.anchorMax, Vector2(1.0f, 1.0f));
  EXPECT_EQ(img.offsetMin, Vector2(0.0f, 0.0f));
  EXPECT_EQ(img.offsetMax, Vector2(0.0f, 0.0f));
  ASSERT_TRUE(fade.texture2D);
  EXPECT_EQ(img.texture, fade.texture2D);
  EXPECT_EQ(fade.texture2D->width(), 1);
  EXPECT_EQ(fade.texture2D->height(), 1);
  EXPECT_EQ(fade.texture2D->format(), TextureFormat::ARGB32);
  EXPECT_FALSE(fade.texture2D->mipChain());
  EXPECT_FALSE(fade.texture2D->isReadable());
  EXPECT_EQ(fade.texture2D->appliedPixels(), (std::vector<std::uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(fade.fadeTime, 0.3f);
  EXPECT_EQ(img.color.r, 0.0f);
  EXPECT_EQ(img.color.a, 0.0f);
}

// Out() alone ends opaque in Sleep and stays, across a scene load too.
TEST_F(FadeTest, OutAloneStaysOpaque) {
  Fade& fade = Fade::Out();
  t.Step(20);
  t.world.LoadScene("B");
  t.Step(20);
  EXPECT_EQ(fade.mode, Fade::Mode::Sleep);
  EXPECT_EQ(alpha(), 1.0f);
  EXPECT_TRUE(Fade::IsFading());
  EXPECT_EQ(Fade::Count(), 1);
}

// Only r, g and b of the colour show; the fade drives the alpha to 1 all the same.
TEST_F(FadeTest, SetColorKeepsTheFadeOwnAlpha) {
  Fade& fade = Fade::Out().SetColor(Color(1.0f, 0.5f, 0.25f, 0.5f));
  EXPECT_EQ(fade.color.a, 0.5f);
  ASSERT_NE(image(), nullptr);
  EXPECT_EQ(image()->color.r, 1.0f);
  EXPECT_EQ(image()->color.g, 0.5f);
  EXPECT_EQ(image()->color.a, 0.0f);
  t.Step(8);
  ASSERT_NE(image(), nullptr);
  EXPECT_EQ(image()->color.b, 0.25f);
  EXPECT_EQ(alpha(), 1.0f);
}

TEST_F(FadeTest, TwoLoadsMakeTwoOverlaysAndTwoLoads) {
  Fade::LoadScene("B");
  t.Step();
  Fade::LoadScene(0);  // build index of "A"
  EXPECT_EQ(Fade::Count(), 2);
  const int frames = [&] {
    for (int i = 1; i < 100; ++i) {
      t.Step();
      if (!Fade::IsFading()) return i;
    }
    return -1;
  }();
  EXPECT_GT(frames, 0);
  EXPECT_EQ(Fade::Count(), 0);
  EXPECT_EQ(loads["B"], 1);
  EXPECT_EQ(loads["A"], 2);
  EXPECT_EQ(t.world.activeScene().name(), "A");
}

TEST_F(FadeTest, ReloadsTheActiveSceneAndRunsCallbacksInOrder) {
  std::vector<std::string> calls;
  Fade::LoadScene()
      .SetFadeTime(0.0f)
      .AddOnFadeOutComplete([&](Fade& f) { calls.push_back(f.mode == Fade::Mode::FadeIn ? "out:in" : "out"); })
      .AddOnFadeInComplete([&](Fade&) { calls.push_back("in"); });
  t.Step(2);  // start recorded, then the fade-out ends at once
  EXPECT_EQ(calls, (std::vector<std::string>{"out:in"}));
  t.Step(2);  // reloaded; start recorded, then the fade-in ends at once
  EXPECT_EQ(loads["A"], 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"out:in", "in"}));
  t.Step();
  EXPECT_FALSE(Fade::IsFading());
}

// While an overlay exists, even a clear one, it takes the presses aimed at the joystick below.
TEST_F(FadeTest, OverlayBlocksPressesOnTheJoystick) {
  SceneObject& canvas = t.Create("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& stick = t.Create("Joystick");
  stick.transform().SetParent(&canvas.transform(), false);
  Joystick& joystick = stick.AddComponent<Joystick>();
  auto input = std::make_unique<test::ScriptedPointer>();
  test::ScriptedPointer& pointer = *input;
  t.world.SetInputSource(std::move(input));
  pointer.position = Vector2(Screen::width() * 0.5f, Screen::height() * 0.5f);

  Fade::OutIn().SetFadeTime(0.1f);
  pointer.held = true;
  t.Step();
  EXPECT_FALSE(joystick.pressed());
  pointer.held = false;
  t.Step();
  while (Fade::IsFading()) t.Step();
  pointer.held = true;
  t.Step();
  EXPECT_TRUE(joystick.pressed());
}

// Drawn by the real renderer over a white frame: clear, then grey, then black.
TEST_F(FadeTest, DrawnOverTheFrame) {
  SurfaceOptions options;
  options.width = 32;
  options.height = 32;
  options.headless = true;
  GlRenderer& renderer = t.world.GetOrAddModule<GlRenderer>(options);
  ASSERT_FALSE(renderer.started().HasError()) << renderer.started().GetError();
  t.Create("Camera").AddComponent<Camera>().clearColor = Color::white();
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  auto centre = [&] {
    renderer.ReadPixels(pixels, width, height);
    return static_cast<int>(pixels[(static_cast<std::size_t>(height / 2) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(width / 2)) * 4u]);
  };
  Fade::Out();
  t.Step();
  EXPECT_EQ(centre(), 255);
  t.Step(2);  // alpha 0.125 / 0.3
  EXPECT_NEAR(centre(), 255 - 255 * 0.125 / 0.3, 2);
  t.Step(3);
  EXPECT_EQ(centre(), 0);
}

// The fade covers the text of the canvases below it: once opaque, the frame is black
// everywhere, the HUD's white level label included.
TEST_F(FadeTest, OpaqueFadeCoversTheHudText) {
  SurfaceOptions options;
  options.width = 120;
  options.height = 160;
  options.headless = true;
  GlRenderer& renderer = t.world.GetOrAddModule<GlRenderer>(options);
  ASSERT_FALSE(renderer.started().HasError()) << renderer.started().GetError();
  t.Create("Camera").AddComponent<Camera>().clearColor = Color::black();
  SceneObject& canvas = t.Create("HUD");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<GameHud>();
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  auto brightest = [&] {
    renderer.ReadPixels(pixels, width, height);
    int most = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
      most = std::max(
          {most, static_cast<int>(pixels[i]), static_cast<int>(pixels[i + 1]), static_cast<int>(pixels[i + 2])});
    return most;
  };
  t.Step();
  EXPECT_GT(brightest(), 200);  // the label shows
  Fade::Out();
  t.Step(8);
  ASSERT_EQ(alpha(), 1.0f);
  EXPECT_EQ(brightest(), 0);
}

// An overlay destroyed before its End update (the world shut down mid-fade) still leaves the count.
TEST(FadeLifetime, DestroyedMidFadeIsNoLongerCounted) {
  {
    test::TestWorld t;
    Fade::Out();
    EXPECT_EQ(Fade::Count(), 1);
  }
  EXPECT_EQ(Fade::Count(), 0);
}

}  // namespace
}  // namespace sg
