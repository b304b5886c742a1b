#pragma once
// The stored settings as game code sees them: static calls on the current engine context's
// store (Settings::GetInt("level", 1)). The frame loop installs the world's store with
// SettingsStore::Scope; a test may install its own.
#include "engine/core/SettingsStore.h"

#include <string_view>

namespace sg {

class Settings {
 public:
  /// The value stored under key, or defaultValue (also when no store is installed).
  static int GetInt(std::string_view key, int defaultValue = 0);
  /// Stores value under key in the current store (in memory until Save).
  static void SetInt(std::string_view key, int value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  /// Writes the current store to disk; false (with one error line) on failure.
  static bool Save();
  /// The store made current by the innermost SettingsStore::Scope, or null.
  static SettingsStore* current();
};

}  // namespace sg
