/*
 * Finds the asset folder and reads files below it. Locate picks the root; ReadText and Exists pass
 * a path through IsAssetPath before joining it to that root.
 */
#include "engine/io/AssetLoader.h"

#include "engine/io/FileText.h"
#include "engine/io/JsonText.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sg {
namespace {

constexpr const char* kMarkerFile = "build-list.json";  // tells an asset folder from any "assets"

bool HoldsAssets(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / kMarkerFile, ec);
}

}  // namespace

AssetLoader::AssetLoader(std::filesystem::path root) : _root(std::move(root)) {}

std::optional<AssetLoader> AssetLoader::Locate() {
  // A non-empty variable wins and is taken as it stands, without looking for the marker file.
  if (const char* env = std::getenv("SLIMEGATE_ASSETS"); env != nullptr && *env != '\0')
    return AssetLoader(std::filesystem::path(env));
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  // Climbs from the executable's folder: for /opt/app/bin/prog it tries /opt/app/bin/assets, then
  // /opt/app/bin/share/slimegate/assets, then the same two below /opt/app, and so on.
  for (std::filesystem::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (HoldsAssets(dir / "assets")) return AssetLoader(dir / "assets");
    if (HoldsAssets(dir / "share" / "slimegate" / "assets")) return AssetLoader(dir / "share" / "slimegate" / "assets");
    // The parent of "/" is "/" itself, so without this break the loop would never end.
    if (dir == dir.root_path()) break;
  }
  return std::nullopt;
}

bool AssetLoader::IsAssetPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos || path.find(':') != std::string_view::npos)
    return false;
  size_t start = 0;
  // The <= lets an empty last part be seen: "a/" has size 2, start reaches 2, and the empty part
  // is refused. "scenes/Level.json" has size 17; its last part ends there, start becomes 18 and
  // the loop stops.
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

Result<std::string> AssetLoader::ReadText(std::string_view assetPath) const {
  if (!IsAssetPath(assetPath)) return Failure{JsonText::TextExcerpt(assetPath) + " is not an asset path"};
  const std::filesystem::path file = _root / std::filesystem::path(std::string(assetPath));
  Result<std::string> text = FileText::Read(file);
  std::error_code ec;
  // Existence is checked only after a failed read, to choose the message; other failures keep the
  // reader's own error text.
  if (text.HasError() && !std::filesystem::exists(file, ec))
    return Failure{std::string(assetPath) + ": cannot be read (no such asset)"};
  if (text.HasError()) return Failure{std::string(assetPath) + ": " + text.GetError()};
  return text;
}

bool AssetLoader::Exists(std::string_view assetPath) const {
  std::error_code ec;
  return IsAssetPath(assetPath) &&
         std::filesystem::is_regular_file(_root / std::filesystem::path(std::string(assetPath)), ec);
}

}  // namespace sg
