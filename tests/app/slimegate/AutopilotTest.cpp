// The executable plays the game by itself: from the launch scene through level 1 and level
// 2 back to level 1, recorded in the trace, with the level stored on disk.
#include "support/RunProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace sg {
namespace {

TEST(Autopilot, PlaysLevelOneThenLevelTwoHeadless) {
  test::TempDir dir;
  const auto trace = dir / "t.jsonl";
  // At the default frame time of 1/60 s, 2700 frames are 45 seconds of game time, enough for both
  // levels and the return to the first.
  const auto r = test::RunProgram("slimegate", "--headless --autopilot --frames 2700 --settings-dir '" +
                                                   (dir / "s").string() + "' --trace '" + trace.string() +
                                                   "' --watch Slime");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> scenes;
  float lowest = 1e9f;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const auto j = nlohmann::json::parse(line);
    const std::string scene = j["scene"];
    // Adds a name only when it differs from the previous line's, so thousands of frames shrink to
    // the order of visits. GameScene_1 can therefore appear twice.
    if (scenes.empty() || scenes.back() != scene) scenes.push_back(scene);
    // The watched object is null on frames where it does not exist; element 1 of the position is
    // y.
    if (j["objects"]["Slime"].is_object()) lowest = std::min(lowest, j["objects"]["Slime"]["position"][1].get<float>());
  }
  EXPECT_EQ(scenes, (std::vector<std::string>{"Launch", "GameScene_1", "GameScene_2", "GameScene_1"}));
  EXPECT_GT(lowest, 0.0f) << "the slime never fell back from a frame";
  std::ifstream stored(dir / "s" / "settings.json");
  EXPECT_EQ(nlohmann::json::parse(stored)["level"], 1);
}

TEST(Autopilot, DoesNotMixWithAScriptedInput) {
  test::TempDir dir;
  // The script is well formed but empty, so its content gives no reason for refusal; the
  // combination with --autopilot does.
  std::ofstream(dir / "in.json") << R"({"events": []})";
  const auto r = test::RunProgram("slimegate", "--headless --autopilot --input '" + (dir / "in.json").string() + "'");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("--autopilot"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace sg
