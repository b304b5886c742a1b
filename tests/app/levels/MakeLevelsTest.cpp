// The level generator: the committed levels are what it writes today, and it refuses bad
// arguments with a message.
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sg {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets";

// Binary mode keeps the comparison byte for byte, line endings included. A file that cannot be
// opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MakeLevels, CommittedLevelsAreTheGeneratorsOutput) {
  test::TempDir dir;
  // The generator writes into a temporary folder, so the committed assets stay untouched and can
  // serve as the expected result.
  const auto r = test::RunProgram("make-levels", "'" + dir.path().string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* file : {"scenes/GameScene_1.json", "scenes/GameScene_2.json", "templates/GateHit_1.json",
                           "templates/GateHit_2.json"}) {
    const std::string made = ReadFile(dir / file);
    // Needed beside the comparison below: if a file were missing on both sides, two empty strings
    // would compare equal.
    EXPECT_FALSE(made.empty()) << file;
    EXPECT_EQ(made, ReadFile(kAssets / file)) << file << " is out of date: run scripts/make-levels";
  }
}

TEST(MakeLevels, WithoutAFolderItSaysHowToCallIt) {
  const auto r = test::RunProgram("make-levels", "");
  // The exact status is checked, so a crash or another failure does not pass for a usage error.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("usage: make-levels ASSETS_DIR"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace sg
