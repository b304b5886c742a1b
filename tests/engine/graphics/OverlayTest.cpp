/*
 * Checks how screen overlays are laid out, hit by the pointer and ordered for drawing. Rectangles
 * are worked out from the parent's rectangle down, starting at the 800 x 600 screen. The press
 * test runs scripted input through whole world steps, so the raycast and the joystick are tested
 * together.
 */
#include "engine/input/ScriptedInput.h"
#include "engine/graphics/Overlay.h"

#include "engine/graphics/Canvas.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Joystick.h"
#include "engine/graphics/Screen.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

const Vector2 kScreen{800.0f, 600.0f};

// Anchors at opposite corners with zero offsets make the image cover its parent exactly.
Image& FullScreenImage(SceneObject& o) {
  Image& i = o.AddComponent<Image>();
  i.anchorMin = {0.0f, 0.0f};
  i.anchorMax = {1.0f, 1.0f};
  i.offsetMin = i.offsetMax = {0.0f, 0.0f};
  return i;
}

TEST(Overlay, AnchorsAndOffsetsInTheParentRectangle) {
  test::TestWorld t;
  SceneObject& root = t.Create("Canvas");
  root.AddComponent<Canvas>();
  SceneObject& panel = t.Create("Panel");
  panel.transform().SetParent(&root.transform(), false);
  Image& p = panel.AddComponent<Image>();
  p.anchorMin = {0.5f, 0.0f};
  p.anchorMax = {1.0f, 0.5f};
  p.offsetMin = {10.0f, 20.0f};
  p.offsetMax = {-10.0f, 0.0f};
  SceneObject& button = t.Create("Button");
  button.transform().SetParent(&panel.transform(), false);
  Image& b = button.AddComponent<Image>();  // 100 x 100 at the panel's centre by default
  // The anchors span x 400 to 800 and y 0 to 300. The offsets move the edges to 410, 790, 20 and
  // 300, which leaves 380 x 280.
  EXPECT_EQ(p.ScreenRect(kScreen), Rect(410.0f, 20.0f, 380.0f, 280.0f));
  // The panel's centre is (600, 160), and half of 100 is taken off both coordinates.
  EXPECT_EQ(b.ScreenRect(kScreen), Rect(550.0f, 110.0f, 100.0f, 100.0f));
}

// The fade overlay's full-screen image, even fully transparent, takes the presses aimed at
// the joystick below it: but only while its canvas has a raycaster.
TEST(Overlay, ImageAboveTakesThePressesOfTheJoystickBelow) {
  for (const bool raycaster : {true, false}) {
    test::TestWorld t;
    Screen::SetSize(static_cast<int>(kScreen.x), static_cast<int>(kScreen.y));
    SceneObject& ui = t.Create("UI");
    ui.AddComponent<Canvas>();
    Joystick& joystick = ui.AddComponent<Joystick>();
    SceneObject& fade = t.Create("~Fade");
    Canvas& top = fade.AddComponent<Canvas>();
    top.sortingOrder = 100;
    if (raycaster) fade.AddComponent<PointerRaycaster>();
    SceneObject& image = t.Create("~Fade_Image");
    image.transform().SetParent(&fade.transform(), false);
    FullScreenImage(image).color = Color(0.0f, 0.0f, 0.0f, 0.0f);

    // The joystick's own canvas has no raycaster, so when the fade canvas has none either, the ray
    // hits nothing and the press is not blocked.
    EXPECT_EQ(Overlay::Raycast(t.world, {400.0f, 300.0f}, kScreen) != nullptr, raycaster);
    auto script = ScriptedInput::FromString(
        R"({"events":[{"frame":1,"pointer":"down","x":400,"y":300},{"frame":2,"pointer":"move","x":450,"y":300}]})");
    ASSERT_TRUE(script.IsValid()) << script.GetError();
    t.world.SetInputSource(std::make_unique<ScriptedInput>(std::move(script).Get()));
    t.Step(2);
    EXPECT_EQ(joystick.pressed(), !raycaster) << "raycaster " << raycaster;
    // The base radius at this height is 0.25 * 600 / 2 = 75 pixels, and the script drags 50.
    EXPECT_FLOAT_EQ(joystick.Horizontal(), raycaster ? 0.0f : 50.0f / 75.0f);
  }
  Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
}

TEST(Overlay, CanvasesDrawInSortingOrder) {
  test::TestWorld t;
  SceneObject& high = t.Create("High");
  high.AddComponent<Canvas>().sortingOrder = 5;
  FullScreenImage(high).color = Color::red();
  SceneObject& low = t.Create("Low");
  // Created after the higher canvas but expected first in the list, so creation order cannot pass
  // for sorting order.
  low.AddComponent<Canvas>().sortingOrder = -1;
  FullScreenImage(low).color = Color::green();
  SceneObject& loose = t.Create("NoCanvas");
  FullScreenImage(loose);
  std::vector<OverlayQuad> quads;
  Overlay::Populate(t.world, kScreen, quads);
  ASSERT_EQ(quads.size(), 2u) << "an image outside a canvas is not drawn";
  EXPECT_EQ(quads[0].color, Color::green());
  EXPECT_EQ(quads[1].color, Color::red());
}

}  // namespace
}  // namespace sg
