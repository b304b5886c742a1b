/*
 * Pins down which strings pass as asset paths, what reading a present, an absent and an outside
 * file gives, and how Locate finds the asset folder. Files go into a temporary folder, whose path
 * is handed to Locate through SLIMEGATE_ASSETS; a second lookup then runs without the variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/io/AssetLoader.h"
#include "support/ResultChecks.h"
#include "support/TempAssets.h"

namespace sg {
namespace {

TEST(AssetLoader, AssetPathsStayInsideTheFolder) {
  struct Case {
    const char* path;
    bool ok;
  };
  const Case cases[] = {
      {"scenes/Level.json", true}, {"build-list.json", true}, {"", false},          {"/etc/passwd", false},
      {"../secret", false},        {"scenes/../x", false},    {"scenes//x", false}, {"./x", false},
      {"scenes/", false},          {"a\\b", false},           {"C:/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AssetLoader::IsAssetPath(c.path), c.ok) << c.path;
}

TEST(AssetLoader, ReadsAssetsAndFindsTheFolderFromTheEnvironment) {
  test::TempAssets assets;
  assets.Write("build-list.json", "{}");
  const Result<std::string> list = assets.loader().ReadText("build-list.json");
  ASSERT_TRUE(test::Succeeded(list));
  EXPECT_EQ(list.Get(), "{}");
  EXPECT_EQ(assets.loader().ReadText("scenes/None.json").GetError(),
            "scenes/None.json: cannot be read (no such asset)");
  EXPECT_TRUE(assets.loader().ReadText("../build-list.json").HasError());

  ::setenv("SLIMEGATE_ASSETS", assets.root.c_str(), 1);
  // The result is kept and the variable cleared before the checks: a failing ASSERT leaves the
  // test at once and would leave the temporary folder set for the rest of the process.
  std::optional<AssetLoader> found = AssetLoader::Locate();
  ::unsetenv("SLIMEGATE_ASSETS");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->root(), assets.root);
  // Without the variable, the folder is found from the executable (the tests run from the
  // build tree, inside the source tree that holds assets/).
  found = AssetLoader::Locate();
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->Exists("build-list.json"));
}

}  // namespace
}  // namespace sg
