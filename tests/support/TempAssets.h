#pragma once
// An asset folder of files written by a test, removed when the test ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/io/AssetLoader.h"

namespace sg::test {

class TempAssets {
 public:
  TempAssets() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("slimegate-assets-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  ~TempAssets() { std::filesystem::remove_all(root); }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  /// Writes an asset (path relative to the folder).
  void Write(std::string_view path, std::string_view text) const {
    const std::filesystem::path file = root / std::filesystem::path(std::string(path));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << text;
  }
  AssetLoader loader() const { return AssetLoader(root); }

  std::filesystem::path root;
};

}  // namespace sg::test
