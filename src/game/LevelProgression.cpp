#include "game/LevelProgression.h"

#include "engine/core/Settings.h"

#include <fmt/format.h>

namespace sg::LevelProgression {
namespace {
constexpr const char* kLevelKey = "level";
}  // namespace

int StoredLevel() { return Settings::GetInt(kLevelKey, 1); }

int Advance() {
  const int next = StoredLevel() + 1;
  const int level = next >= 3 ? 1 : next;
  Settings::SetInt(kLevelKey, level);
  Settings::Save();
  return level;
}

std::string SceneName(int level) { return fmt::format("GameScene_{0}", level); }

}  // namespace sg::LevelProgression
