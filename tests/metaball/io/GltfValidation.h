#pragma once
// Runs the glTF validator installed by scripts/setup (tools/node_modules) on a file.
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace sg::test {

/// The validator's outcome: its exit status (0: no errors) and its printed issues.
struct GltfValidation {
  int status = -1;
  std::string report;
};

/// Validates file, or returns none (with why in skipReason) when node or the validator is missing.
inline std::optional<GltfValidation> ValidateGltf(const std::filesystem::path& file, std::string& skipReason) {
  const std::filesystem::path tools = std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "tools";
  if (!std::filesystem::exists(tools / "node_modules" / "gltf-validator")) {
    skipReason = "the glTF validator is not installed (scripts/setup installs it when npm is present)";
    return std::nullopt;
  }
  if (std::system("node --version >/dev/null 2>&1") != 0) {
    skipReason = "node is not installed: glTF validation skipped";
    return std::nullopt;
  }
  const std::string command = "node '" + (tools / "validate-gltf.js").string() + "' '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    skipReason = "cannot start node";
    return std::nullopt;
  }
  GltfValidation result;
  std::array<char, 4096> chunk;
  while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) result.report.append(chunk.data(), n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace sg::test
