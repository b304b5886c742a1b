#include "game/LevelProgression.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "game/LaunchController.h"
#include "support/TempPath.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <optional>

namespace sg {
namespace {

namespace fs = std::filesystem;

class LevelProgressionTest : public ::testing::Test {
 protected:
  LevelProgressionTest() : dir(Dir()), store(dir), scope(store) {}
  ~LevelProgressionTest() override { fs::remove_all(dir); }
  static fs::path Dir() {
    return test::FreshTempPath("slimegate-level");
  }
  fs::path dir;
  SettingsStore store;
  SettingsStore::Scope scope;
};

// Stored 0, 1, 2, 3, 5, the largest int and absent: read, +1, 3 or more wraps to 1, written and on
// disk at once.
TEST_F(LevelProgressionTest, AdvanceWrapsAndSavesAtOnce) {
  struct Case {
    std::optional<int> stored;
    int next;
  };
  for (const Case c : {Case{std::nullopt, 2}, Case{0, 1}, Case{1, 2}, Case{2, 1}, Case{3, 1}, Case{5, 1},
                       Case{INT_MAX, 1}}) {
    SCOPED_TRACE(c.stored.value_or(-1));
    Settings::DeleteAll();
    if (c.stored) Settings::SetInt("level", *c.stored);
    EXPECT_EQ(LevelProgression::Advance(), c.next);
    EXPECT_EQ(Settings::GetInt("level"), c.next);
    EXPECT_EQ(SettingsStore(dir).GetInt("level"), c.next);
  }
}

// The launch scene loads the stored level's scene directly (no fade); nothing stored is level 1.
TEST_F(LevelProgressionTest, LaunchLoadsTheStoredLevel) {
  struct Case {
    std::optional<int> stored;
    const char* scene;
  };
  for (const Case c : {Case{std::nullopt, "GameScene_1"}, Case{1, "GameScene_1"}, Case{2, "GameScene_2"}}) {
    SCOPED_TRACE(c.scene);
    Settings::DeleteAll();
    if (c.stored) Settings::SetInt("level", *c.stored);
    test::TestWorld t;
    SettingsStore::Scope inWorld(store);  // the world has a context of its own
    t.world.buildList().Add("Launch", [](World& w, Scene&) {
      w.CreateObject("Launch").AddComponent<LaunchController>();
      return Result<void>{};
    });
    for (const char* name : {"GameScene_1", "GameScene_2"})
      t.world.buildList().Add(name, [](World&, Scene&) { return Result<void>{}; });
    t.world.LoadScene("Launch");
    t.Step();
    EXPECT_EQ(t.world.activeScene().name(), "Launch");
    t.Step();
    EXPECT_EQ(t.world.activeScene().name(), c.scene);
    EXPECT_EQ(t.world.Find("~Fade"), nullptr);
  }
}

// A stored level with no scene goes to the engine unchanged, which reports it once.
TEST_F(LevelProgressionTest, LaunchWithAStoredLevelWithoutScene) {
  for (const int stored : {0, 3, 5, INT_MAX}) {
    SCOPED_TRACE(stored);
    Settings::SetInt("level", stored);
    test::TestWorld t;
    SettingsStore::Scope inWorld(store);
    t.world.buildList().Add("Launch", [](World& w, Scene&) {
      w.CreateObject("Launch").AddComponent<LaunchController>();
      return Result<void>{};
    });
    LogCapture log;
    t.world.LoadScene("Launch");
    t.Step(2);
    EXPECT_EQ(log.Count(LogLevel::Error, "GameScene_" + std::to_string(stored)), 1);
    EXPECT_EQ(t.world.activeScene().name(), "Launch");
  }
}

}  // namespace
}  // namespace sg
