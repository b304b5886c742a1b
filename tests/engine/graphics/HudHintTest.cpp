#include "engine/graphics/HudHint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

// A scene's hint: one line where it reads at the HUD's size, two halves broken at a space on
// a narrow screen, and never wider than the screen.
TEST(HudHint, ALongHintBreaksInTwoOnANarrowScreen) {
  const std::string hint = "A lit test scene: drag to orbit the camera, the wheel to zoom";
  EXPECT_EQ(HudHint::Lines("Drag to orbit", 540.0f, 960.0f), (std::vector<std::string>{"Drag to orbit"}));
  EXPECT_EQ(HudHint::Lines(hint, 960.0f, 540.0f), (std::vector<std::string>{hint}));
  const auto two = HudHint::Lines(hint, 540.0f, 960.0f);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0] + " " + two[1], hint);
  for (const std::string& line : two)
    EXPECT_LE(0.62f * HudHint::TextHeight(line.size(), 540.0f, 960.0f) * static_cast<float>(line.size()), 540.0f);
}

}  // namespace
}  // namespace sg
