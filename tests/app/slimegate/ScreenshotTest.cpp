// Runs the built slimegate executable headless and checks the pictures it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path Program() { return fs::read_symlink("/proc/self/exe").parent_path() / "slimegate"; }

// Width and height from a PNG's header chunk; (0, 0) when the file is not a PNG.
std::pair<int, int> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof(h));
  if (!in || h[0] != 0x89 || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

int RunProgram(const std::string& args) {
  const std::string cmd = "\"" + Program().string() + "\" " + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

TEST(Slimegate, HeadlessScreenshotsOfTheTestScene) {
  if (!fs::exists(Program())) GTEST_SKIP() << "slimegate is not built";
  const fs::path dir = fs::temp_directory_path() / ("slimegate-shots-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path last = dir / "last.png";
  const int rc = RunProgram("--headless --scene RenderTest --frames 4 --size 96x64 --screenshot \"" + last.string() +
                     "\" --screenshot-every 2 \"" + (dir / "every").string() + "\"");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(PngSize(last), std::make_pair(96, 64));
  EXPECT_EQ(PngSize(dir / "every" / "frame_000002.png"), std::make_pair(96, 64));
  EXPECT_EQ(PngSize(dir / "every" / "frame_000004.png"), std::make_pair(96, 64));
  EXPECT_FALSE(fs::exists(dir / "every" / "frame_000003.png"));
  fs::remove_all(dir);
}

TEST(Slimegate, RejectsMalformedPictureOptions) {
  if (!fs::exists(Program())) GTEST_SKIP() << "slimegate is not built";
  for (const char* args : {"--headless --size 12x", "--headless --size 0x100", "--headless --screenshot-every 0 out",
                           "--headless --screenshot-every x out"})
    EXPECT_NE(RunProgram(args), 0) << args;
}

}  // namespace
