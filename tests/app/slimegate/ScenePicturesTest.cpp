// The scenes a user opens from --list-scenes show something on their first frames in a
// portrait and a landscape window: the built slimegate draws each headless, and the picture
// is more than the clear colour.
#include "support/RunProgram.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

/// Share of the pixels that differ clearly from the top-left one.
double ShareUnlikeTheCorner(const fs::path& file) {
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> rgb(stbi_load(file.c_str(), &w, &h, &channels, 3), stbi_image_free);
  if (!rgb || w == 0 || h == 0) return -1.0;
  const unsigned char* px = rgb.get();
  long unlike = 0;
  for (long i = 0; i < static_cast<long>(w) * h; ++i) {
    const unsigned char* p = px + 3 * i;
    unlike += std::abs(p[0] - px[0]) + std::abs(p[1] - px[1]) + std::abs(p[2] - px[2]) > 40 ? 1 : 0;
  }
  return static_cast<double>(unlike) / (static_cast<double>(w) * h);
}

TEST(ScenePictures, EveryViewerSceneShowsSomethingInPortraitAndLandscape) {
  sg::test::TempDir dir;
  for (const char* scene : {"Sample", "Sculpt", "RenderTest", "Spinners", "Effects"})
    for (const char* size : {"540x960", "960x540"}) {
      SCOPED_TRACE(std::string(scene) + " at " + size);
      const fs::path shot = dir / (std::string(scene) + size + ".png");
      const auto r = sg::test::RunProgram(
          "slimegate", std::string("--headless --frames 20 --scene ") + scene + " --size " + size +
                           " --settings-dir '" + (dir / "s").string() + "' --screenshot '" + shot.string() + "'");
      ASSERT_EQ(r.exitCode, 0) << r.output;
      EXPECT_GT(ShareUnlikeTheCorner(shot), 0.01);
    }
}

}  // namespace
