/*
 * Checks how a build list turns into the scenes a world can load, and that a bad list adds none.
 * Register takes the list as text or, without that argument, from the asset folder. Scenes are
 * then loaded by index or by listed name, with a Step before the result is looked at.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/io/BuildListFile.h"
#include "support/ResultChecks.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

namespace sg {
namespace {

TEST(BuildListFile, ListsScenesInIndexOrderAndOpensOnlyTheirFiles) {
  test::TempAssets assets;
  assets.Write("scenes/A.json", R"({"objects": [{"id": 1, "name": "inA"}]})");
  assets.Write("scenes/B.json", R"({"objects": [{"id": 1, "name": "inB"}]})");
  // This file exists in the folder but not in the list, so a refusal below cannot be put down to a
  // missing file.
  assets.Write("scenes/Unlisted.json", R"({"objects": [{"id": 1, "name": "sneaked in"}]})");
  test::TestWorld t;
  ASSERT_TRUE(test::Succeeded(BuildListFile::Register(t.world, assets.loader(), R"({"scenes": [
      {"index": 0, "name": "First", "file": "scenes/A.json"},
      {"index": 1, "name": "Second", "file": "scenes/B.json"}]})")));
  ASSERT_EQ(t.world.buildList().count(), 2);
  EXPECT_EQ(t.world.buildList().NameAt(1), "Second");
  t.world.LoadScene(1);
  t.Step();
  EXPECT_NE(t.world.Find("inB"), nullptr);

  LogCapture log;
  // Only listed names count: "A" is the stem of a listed file, but that scene is called "First",
  // so it is refused like the paths.
  for (const char* name : {"Unlisted", "scenes/Unlisted.json", "scenes/Unlisted", "A"})
    EXPECT_FALSE(t.world.LoadScene(name));
  t.Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Second");
  // One error for each of the four names tried.
  EXPECT_EQ(log.Count(LogLevel::Error, "has not been added to the build list"), 4);
}

TEST(BuildListFile, MalformedListsAddNothing) {
  struct Case {
    const char* what;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"not JSON", "{", "build-list.json: not valid JSON"},
      {"index beyond the number range", R"({"scenes": [{"index": 1e999}]})",
       "build-list.json: not valid JSON (number overflow parsing '1e999' at scenes[0].index)"},
      {"no scenes", R"({"levels": []})", "build-list.json: expected {\"scenes\": [...]}"},
      {"index out of order", R"({"scenes": [{"index": 1, "name": "A", "file": "scenes/A.json"}]})",
       "scene entry 0: needs \"index\": 0"},
      {"no name", R"({"scenes": [{"index": 0, "file": "scenes/A.json"}]})", "scene entry 0: needs a \"name\""},
      {"path out of the assets", R"({"scenes": [{"index": 0, "name": "A", "file": "../A.json"}]})",
       "scene entry 0: needs a \"file\": a path below the asset folder"},
      {"absolute path", R"({"scenes": [{"index": 0, "name": "A", "file": "/etc/A.json"}]})", "needs a \"file\""},
      {"twice",
       R"({"scenes": [{"index": 0, "name": "A", "file": "a.json"}, {"index": 1, "name": "A", "file": "b.json"}]})",
       "scene entry 1: scene \"A\" is listed twice"},
      {"unknown key", R"({"scenes": [{"index": 0, "name": "A", "file": "a.json", "path": "b.json"}]})",
       "scene entry 0: unknown key \"path\""},
  };
  test::TempAssets assets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh world for each row, so that the count of 0 below speaks for this list alone.
    test::TestWorld t;
    const Result<void> registered = BuildListFile::Register(t.world, assets.loader(), c.text);
    ASSERT_TRUE(registered.HasError());
    EXPECT_NE(registered.GetError().find(c.error), std::string::npos) << registered.GetError();
    // In the "twice" row entry 0 is valid and the fault lies in entry 1, yet the count stays 0:
    // the list is taken whole or not at all.
    EXPECT_EQ(t.world.buildList().count(), 0);
  }
  // Nothing has been written to the asset folder in this test, as the rows above pass their text
  // directly.
  test::TestWorld t;
  EXPECT_TRUE(BuildListFile::Register(t.world, assets.loader()).HasError()) << "no build-list.json in the folder";
}

}  // namespace
}  // namespace sg
