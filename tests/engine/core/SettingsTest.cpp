/*
 * Exercises the static Settings calls against whichever SettingsStore a Scope has made current.
 * With no scope open, reads return the caller's default, and writes are dropped with one logged
 * error between them. With nested scopes the calls go to the innermost store, and closing a scope
 * brings back the one around it.
 */
#include "engine/core/Settings.h"

#include "engine/core/Log.h"

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace sg {
namespace {
namespace fs = std::filesystem;

TEST(Settings, WithoutAStoreReadsDefaultsAndReportsWritesOnce) {
  ASSERT_EQ(Settings::current(), nullptr);
  LogCapture log;
  EXPECT_EQ(Settings::GetInt("level", 1), 1);
  EXPECT_FALSE(Settings::HasKey("level"));
  EXPECT_TRUE(log.lines().empty());  // reading is fine without a store
  Settings::SetInt("level", 2);
  Settings::SetInt("level", 3);
  Settings::DeleteKey("level");
  EXPECT_FALSE(Settings::Save());
  EXPECT_EQ(Settings::GetInt("level", 1), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "no settings store"), 1);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(Settings, ForwardsToTheInnermostStore) {
  // The process id keeps test processes running side by side out of each other's directories.
  const fs::path root = fs::temp_directory_path() / fmt::format("sg-settings-facade-{}", ::getpid());
  fs::remove_all(root);
  {
    SettingsStore outer(root / "outer");
    SettingsStore inner(root / "inner");
    SettingsStore::Scope outerScope(outer);
    Settings::SetInt("level", 2);
    {
      SettingsStore::Scope innerScope(inner);
      EXPECT_EQ(Settings::current(), &inner);
      EXPECT_EQ(Settings::GetInt("level", 1), 1);
      Settings::SetInt("level", 5);
      EXPECT_TRUE(Settings::Save());
    }
    EXPECT_EQ(Settings::current(), &outer);
    EXPECT_TRUE(Settings::HasKey("level"));
    EXPECT_EQ(Settings::GetInt("level", 1), 2);
    EXPECT_EQ(inner.GetInt("level"), 5);
    Settings::DeleteAll();
    EXPECT_FALSE(outer.HasKey("level"));
  }
  EXPECT_EQ(Settings::current(), nullptr);
  // inner is gone by now, so a new store on its directory can read 5 only from what Save wrote.
  EXPECT_EQ(SettingsStore(root / "inner").GetInt("level"), 5);
  fs::remove_all(root);
}

}  // namespace
}  // namespace sg
