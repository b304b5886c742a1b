#pragma once
// Stored settings: a persistent key to integer store bound to one folder, kept in a small
// JSON object file ("settings.json", e.g. {"level": 2}).
//
// Loading never fails: a missing file reads as empty. A damaged one (not JSON, not an object,
// a value that is not an integer in int range) reads as empty with one error line and is
// renamed to "settings.json.damaged" (or ".damaged-2", ...; no copy ever replaces another).
// One that cannot be read at all (no permission, larger than 1 MiB, not a regular file, a
// link to nothing) or cannot be kept aside is left in place: the store reads as empty, says
// once that the game plays on without saving, and never saves over it. Save is atomic: the
// values go to a temporary file in the same folder, which is flushed to disk and renamed over
// the old file, so that a crash at any moment leaves either the old or the new file, never a
// broken one.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/ContextBinding.h"
#include "engine/core/Result.h"

namespace sg {

/// Forgets that a write with no store was reported (the store changed).
void ForgetMissingStoreReport(EngineContext& context);

class SettingsStore {
 public:
  /// Name of the file inside the settings folder.
  static constexpr std::string_view FileName = "settings.json";
  /// Largest settings file read, in bytes.
  static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;
  /// Environment variable that overrides the default folder.
  static constexpr std::string_view DirectoryVariable = "SLIMEGATE_SETTINGS_DIR";

  /// The folder to use: explicitDirectory when not empty (the `--settings-dir` option),
  /// else $SLIMEGATE_SETTINGS_DIR, else $XDG_DATA_HOME/slimegate (an absolute
  /// $XDG_DATA_HOME only), else ~/.local/share/slimegate. Empty when no home folder is known.
  static std::filesystem::path ResolveDirectory(const std::filesystem::path& explicitDirectory = {});

  /// Binds the store to a folder and loads its file (the folder is created by Save).
  explicit SettingsStore(std::filesystem::path directory);

  /// The value stored under key, or defaultValue when there is none.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  /// Stores value under key (in memory until Save).
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  /// Writes every value to disk atomically. On failure logs one error line (none when the
  /// same failure was the last one logged, or when loading said saves are off), keeps the
  /// values in memory and the old file on disk, and returns the reason.
  Result<void> Save();
  /// Runs after each save that reached the file (the web build then writes the browser's
  /// persistent storage through).
  std::function<void()> afterSave;

  const std::filesystem::path& directory() const { return _directory; }
  /// directory() / FileName.
  std::filesystem::path filePath() const;
  /// Every stored key and value, sorted by key.
  const std::map<std::string, int, std::less<>>& values() const { return _values; }

  /// Makes a store current for the Settings facade for its lifetime, restoring the
  /// previous one after; each change of store forgets that a write with none was reported.
  using Scope = ContextBinding<&EngineContext::settings, &ForgetMissingStoreReport>;

 private:
  void Load();

  std::filesystem::path _directory;
  std::map<std::string, int, std::less<>> _values;
  std::optional<std::string> _noSave;  ///< why saves are off: the file on disk could not be read
  std::string _lastSaveError;          ///< the last failed save's line, not logged twice in a row
};

}  // namespace sg
