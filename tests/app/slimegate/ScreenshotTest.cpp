// Runs the built slimegate executable headless and checks the pictures it writes.
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using sg::test::BinDir;

fs::path Program() { return BinDir() / "slimegate"; }

// Width and height from a PNG's header chunk; (0, 0) when the file is not a PNG.
std::pair<int, int> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof(h));
  if (!in || h[0] != 0x89 || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

/// The program's exit status (-1 when a signal ended it).
int RunProgram(const std::string& args) { return sg::test::RunProgram("slimegate", args).exitCode; }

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
  // A malformed value is a usage error: status 2, as the README says (a crash would be -1).
  for (const char* args : {"--headless --size 12x", "--headless --size 0x100", "--headless --screenshot-every 0 out",
                           "--headless --screenshot-every x out"})
    EXPECT_EQ(RunProgram(args), 2) << args;
}

}  // namespace
