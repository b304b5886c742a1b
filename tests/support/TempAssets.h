#pragma once
// An asset folder of files written by a test, removed when the test ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/io/AssetLoader.h"
#include "support/TempPath.h"

namespace sg::test {

class TempAssets {
 public:
  TempAssets() {
    root = FreshTempPath("slimegate-assets");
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
