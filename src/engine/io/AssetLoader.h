#pragma once
// The one way the program reads its assets (scene files, templates, the build list), so
// that on a device they can come from an app package instead of a folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace sg {

class AssetLoader {
 public:
  /// Assets below root.
  explicit AssetLoader(std::filesystem::path root);

  /// The asset folder: $SLIMEGATE_ASSETS when set; else the first "assets" folder holding a
  /// build list found beside the executable or in a folder above it, or in share/slimegate
  /// beside its bin folder (an installed program). None when there is none.
  static std::optional<AssetLoader> Locate();

  const std::filesystem::path& root() const { return _root; }
  /// An asset path is relative, made of plain names separated by '/' (no "..", ".", empty
  /// parts or backslashes), so that it can never leave the asset folder.
  static bool IsAssetPath(std::string_view path);
  /// The text of an asset; an error (naming the asset) when it cannot be read.
  Result<std::string> ReadText(std::string_view assetPath) const;
  bool Exists(std::string_view assetPath) const;

 private:
  std::filesystem::path _root;
};

}  // namespace sg
