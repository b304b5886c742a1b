// Runs the sculpting sample scenes in the built program: each opens and runs, a scripted
// session of shots changes the dungeons, and a saved sculpt comes back with its strokes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempAssets.h"

namespace sg {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets";

nlohmann::json ReadJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in, nullptr, false);
}

/// The fields of the first component of that type in a scene document (null when none).
nlohmann::json FieldsOf(const nlohmann::json& scene, const std::string& type) {
  for (const auto& object : scene["objects"])
    for (const auto& component : object.value("components", nlohmann::json::array()))
      if (component["type"] == type) return component.value("fields", nlohmann::json::object());
  return nullptr;
}

int CountNamed(const nlohmann::json& scene, const std::string& name) {
  int n = 0;
  for (const auto& object : scene["objects"]) n += object.value("name", "") == name ? 1 : 0;
  return n;
}

/// A scripted input file: the pointer at the screen centre, then each key pressed for one
/// frame at its frame.
std::string Presses(const std::vector<std::pair<int, std::string>>& presses) {
  nlohmann::json events = nlohmann::json::array();
  events.push_back({{"frame", 0}, {"pointer", "move"}, {"x", 640}, {"y", 360}});
  for (const auto& [frame, key] : presses) {
    events.push_back({{"frame", frame}, {"key", key}, {"action", "down"}});
    events.push_back({{"frame", frame + 1}, {"key", key}, {"action", "up"}});
  }
  return nlohmann::json{{"events", events}}.dump();
}

TEST(SculptSamples, EverySampleSceneRuns) {
  for (const char* scene : {"GrowingDungeon", "SculptedDungeon", "Tentacles", "Spinners"}) {
    SCOPED_TRACE(scene);
    const test::ProgramResult r =
        test::RunProgram("slimegate", std::string("--scene ") + scene + " --headless --frames 30");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
  }
}

TEST(SculptSamples, ShotsGrowTheDungeonByOneNodeEach) {
  test::TempAssets run;
  run.Write("shots.json", Presses({{10, "Space"}, {14, "Space"}}));
  const test::ProgramResult r = test::RunProgram(
      "slimegate", "--scene GrowingDungeon --headless --frames 20 --input '" + (run.root / "shots.json").string() +
                       "' --save-scene '" + (run.root / "grown.json").string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(CountNamed(ReadJson(run.root / "grown.json"), "MetaballNode"), 2);
}

// Past about 118 shots the dungeon outgrows the builder's cell limit: every later shot is
// refused for the same cause, which the log says once, on one line.
TEST(SculptSamples, ShotsPastTheCellLimitAreRefusedWithOneLine) {
  test::TempAssets run;
  std::vector<std::pair<int, std::string>> shots;
  for (int i = 0; i < 140; ++i) shots.emplace_back(10 + 4 * i, "Space");
  run.Write("shots.json", Presses(shots));
  const test::ProgramResult r =
      test::RunProgram("slimegate", "--scene GrowingDungeon --headless --frames 580 --input '" +
                                        (run.root / "shots.json").string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string line = "error: MetaballError : Too many grid cells for building mesh (";
  const size_t at = r.output.find(line);
  ASSERT_NE(at, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(line, at + 1), std::string::npos) << r.output;
  const size_t end = r.output.find('\n', at);
  EXPECT_NE(r.output.substr(at, end - at).find("Make the area smaller"), std::string::npos) << r.output;
}

TEST(SculptSamples, SavedSculptComesBackWithItsStrokes) {
  test::TempAssets saved;
  // Two sphere shots, the tunnel gun, one carving shot, then undo and redo of it.
  saved.Write("session.json", Presses({{10, "Space"}, {14, "Space"}, {18, "LeftShift"}, {24, "Space"},
                                       {28, "Z"}, {32, "Y"}}));
  const nlohmann::json authored = FieldsOf(ReadJson(kAssets / "scenes/SculptedDungeon.json"), "IncrementalModeling");
  const test::ProgramResult first = test::RunProgram(
      "slimegate", "--scene SculptedDungeon --headless --frames 80 --input '" +
                       (saved.root / "session.json").string() + "' --save-scene '" + (saved.root / "a.json").string() +
                       "'");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const nlohmann::json sculpted = FieldsOf(ReadJson(saved.root / "a.json"), "IncrementalModeling");
  ASSERT_TRUE(sculpted.is_object());
  // The dungeon's power is its air: the sphere gun takes air away, the tunnel gun adds it.
  const nlohmann::json& strokes = sculpted["_brushHistory"];
  const std::size_t before = authored["_brushHistory"].size();
  ASSERT_EQ(strokes.size(), before + 3);
  for (std::size_t i = before; i < before + 2; ++i) {
    EXPECT_EQ(strokes[i]["shape"], "sphere");
    EXPECT_EQ(strokes[i]["powerScale"], -1.0);
  }
  EXPECT_EQ(strokes.back()["shape"], "box");
  EXPECT_EQ(strokes.back().value("powerScale", 1.0), 1.0);

  // The saved file, as the only scene of another asset folder, loads with the same strokes.
  std::filesystem::copy(kAssets / "templates", saved.root / "templates");
  std::filesystem::copy(kAssets / "sounds", saved.root / "sounds");
  saved.Write("build-list.json", R"({"scenes": [{"index": 0, "name": "Saved", "file": "a.json"}]})");
  setenv("SLIMEGATE_ASSETS", saved.root.c_str(), 1);
  const test::ProgramResult second = test::RunProgram(
      "slimegate", "--headless --frames 3 --save-scene '" + (saved.root / "b.json").string() + "'");
  unsetenv("SLIMEGATE_ASSETS");
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(FieldsOf(ReadJson(saved.root / "b.json"), "IncrementalModeling")["_brushHistory"],
            sculpted["_brushHistory"]);
}

}  // namespace
}  // namespace sg
