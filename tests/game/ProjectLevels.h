#pragma once
// The project's own gate-run levels (assets/), loaded as the game loads them: every component
// type registered, the build list and templates from the asset folder, the sound clips, a
// portrait 540 x 960 screen and stored settings in a folder of the test's own.
#include "engine/core/SceneObject.h"
#include "engine/core/SettingsStore.h"
#include "engine/graphics/Screen.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/BuildListFile.h"
#include "engine/sound/AudioClipLibrary.h"
#include "game/GameComponents.h"
#include "game/GameController.h"
#include "support/ResultChecks.h"
#include "support/RunProgram.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace sg::test {

class ProjectLevels : public ::testing::Test {
 protected:
  ProjectLevels() : settings(_settingsDir.path()), _settingsScope(settings) {
    Screen::SetSize(540, 960);
    RegisterLevelSceneTypes(t.world.componentRegistry());
    const AssetLoader assets(std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets");
    EXPECT_TRUE(Succeeded(BuildListFile::Register(t.world, assets)));
    t.world.GetOrAddModule<AudioClipLibrary>(assets);
  }
  ~ProjectLevels() override { Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight); }

  /// Loads a scene of the build list and runs its first frame.
  void Open(const std::string& scene) {
    ASSERT_TRUE(t.world.LoadScene(scene));
    t.Step();
    ASSERT_EQ(t.world.activeScene().name(), scene);
  }
  GameController* controller() const {
    SceneObject* o = t.world.Find("Game Controller");
    return o != nullptr ? o->GetComponent<GameController>() : nullptr;
  }
  /// The level as saved on disk (-1 when absent).
  int LevelOnDisk() const { return SettingsStore(_settingsDir.path()).GetInt("level", -1); }

  TestWorld t;

 private:
  TempDir _settingsDir;

 protected:
  SettingsStore settings;

 private:
  SettingsStore::Scope _settingsScope;
};

}  // namespace sg::test
