#include "game/LevelProgression.h"

#include "engine/core/Settings.h"

#include <fmt/format.h>

namespace sg::LevelProgression {
namespace {
constexpr const char* kLevelKey = "level";
}  // namespace

int StoredLevel() { return Settings::GetInt(kLevelKey, 1); }

int Advance() {
  // The sum stored + 1 wraps to 1 from 3 up; compared before adding, so that a stored
  // 2147483647 wraps too instead of overflowing.
  const int stored = StoredLevel();
  const int level = stored >= 2 ? 1 : stored + 1;
  Settings::SetInt(kLevelKey, level);
  Settings::Save();
  return level;
}

std::string SceneName(int level) { return fmt::format("GameScene_{0}", level); }

}  // namespace sg::LevelProgression
