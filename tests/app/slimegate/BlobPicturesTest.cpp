// Runs the built slimegate headless on each touch blob scene, before and after the scripted
// drag kept with the README's pictures, and compares the two screenshots.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kDocs = fs::path(SLIMEGATE_SOURCE_DIR) / "docs/images";
constexpr int kWidth = 540, kHeight = 960;

// Looks beside the running test binary, so the result does not depend on the working directory.
fs::path Program() { return fs::read_symlink("/proc/self/exe").parent_path() / "slimegate"; }

// Returns the raw status from std::system, not a decoded exit code, so callers should compare it
// only with 0. The arguments go through a shell, which is why paths in them are quoted. The
// program's output is discarded.
int RunProgram(const std::string& args) {
  const std::string cmd = "\"" + Program().string() + "\" --headless --size 540x960 " + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

// Owns the pixels decoded by stb_image, forced to three bytes each whatever the file holds. When
// loading fails rgb is null, so test it before calling At. Rows are stored from the top down: in a
// picture 960 high, y = 0 reads row 959.
struct Picture {
  std::unique_ptr<unsigned char, void (*)(void*)> rgb{nullptr, stbi_image_free};
  int width = 0, height = 0;
  explicit Picture(const fs::path& file) {
    int channels = 0;
    rgb.reset(stbi_load(file.c_str(), &width, &height, &channels, 3));
  }
  /// The pixel at x, y from the bottom-left corner (as pointer positions are given).
  const unsigned char* At(int x, int y) const { return rgb.get() + 3 * ((height - 1 - y) * width + x); }
};

// Sums the differences of the three channels so that slight shading noise is ignored: 8 on each
// channel gives 24 and does not count, while 9, 8 and 8 give 25 and do.
bool Differs(const unsigned char* a, const unsigned char* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
}

TEST(BlobPictures, AScriptedDragChangesThePictureWhereThePointerLeftTheBlob) {
  if (!fs::exists(Program())) GTEST_SKIP() << "slimegate is not built";
  // The process id keeps test processes running at the same time out of each other's pictures.
  const fs::path dir = fs::temp_directory_path() / ("slimegate-blobs-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::pair<const char*, const char*> scenes[] = {
      {"JellySlime", "jelly-slime"}, {"DraggableMetaball", "draggable-metaball"}, {"ShaderMetaball", "shader-metaball"}};
  for (const auto& [scene, file] : scenes) {
    SCOPED_TRACE(scene);
    const fs::path input = kDocs / (std::string(file) + "-drag.json");
    const fs::path before = dir / "before.png", after = dir / "after.png";
    ASSERT_EQ(RunProgram(std::string("--scene ") + scene + " --frames 3 --screenshot \"" + before.string() + "\""), 0);
    ASSERT_EQ(RunProgram(std::string("--scene ") + scene + " --frames 45 --input \"" + input.string() +
                         "\" --screenshot \"" + after.string() + "\""),
              0);
    const Picture a(before), b(after);
    ASSERT_TRUE(a.rgb && b.rgb);
    ASSERT_EQ(a.width, kWidth);
    ASSERT_EQ(b.height, kHeight);
    int changed = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) changed += Differs(a.At(x, y), b.At(x, y)) ? 1 : 0;
    // One percent of the picture is 5184 pixels, so a few stray ones are not enough.
    EXPECT_GT(changed, kWidth * kHeight / 100);
    // The picture changes under the pointer's last position, where the blob was pulled to.
    std::ifstream in(input);
    const nlohmann::json events = nlohmann::json::parse(in)["events"];
    int lastX = 0, lastY = 0;
    // Events without a position are skipped, which leaves the last place the pointer was sent to.
    for (const auto& e : events)
      if (e.contains("x")) {
        lastX = e["x"].get<int>();
        lastY = e["y"].get<int>();
      }
    EXPECT_TRUE(Differs(a.At(lastX, lastY), b.At(lastX, lastY))) << lastX << ", " << lastY;
  }
  fs::remove_all(dir);
}

}  // namespace
