#include "engine/core/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/FileText.h"
#include "engine/io/JsonText.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sg {
namespace fs = std::filesystem;

namespace {

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeDirectory() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  // No $HOME (a service or a stripped environment): ask the user database.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

using Values = std::map<std::string, int, std::less<>>;

// Parses the file text into values; the reason when the text is damaged.
Result<Values> ParseValues(const std::string& text) {
  const Result<nlohmann::json> parsed = JsonText::Parse<nlohmann::json>(text);
  if (parsed.HasError()) return Failure{parsed.GetError()};
  const nlohmann::json& doc = parsed.Get();
  if (!doc.is_object()) return Failure{"not a JSON object"};
  Values values;
  for (const auto& [key, value] : doc.items()) {
    bool inRange = false;
    if (value.is_number_unsigned()) {
      inRange = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    } else if (value.is_number_integer()) {
      const std::int64_t v = value.get<std::int64_t>();
      inRange = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    } else {
      return Failure{fmt::format("the value of \"{}\" is not an integer", key)};
    }
    if (!inRange) return Failure{fmt::format("the value of \"{}\" is out of range", key)};
    values.emplace(key, static_cast<int>(value.get<std::int64_t>()));
  }
  return values;
}

// Moves a damaged file out of the way under a name not in use yet (".damaged", then
// ".damaged-2", ...); the new name, or the reason when it could not be moved. Neither call used
// replaces an existing name, so a copy kept earlier (or made meanwhile) is never lost.
Result<fs::path> KeepAside(const fs::path& file) {
  for (long n = 1;; ++n) {
    fs::path aside = file;
    aside += n == 1 ? std::string(".damaged") : fmt::format(".damaged-{}", n);
    if (::link(file.c_str(), aside.c_str()) == 0) {
      ::unlink(file.c_str());
      return aside;
    }
    if (errno == EEXIST) continue;
    // File systems without hard links: a rename that refuses to replace.
#ifdef __EMSCRIPTEN__
    // The browser's file system has no such rename; its one thread makes looking first safe.
    std::error_code ec;
    if (fs::exists(aside, ec)) continue;
    if (!ec && ::rename(file.c_str(), aside.c_str()) == 0) return aside;
    if (ec) return Failure{ec.message()};
#else
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
#endif
    return Failure{ErrnoText(errno)};
  }
}

}  // namespace

fs::path SettingsStore::ResolveDirectory(const fs::path& explicitDirectory) {
  if (!explicitDirectory.empty()) return explicitDirectory;
  const std::string overridden = EnvOrEmpty(std::string(DirectoryVariable).c_str());
  if (!overridden.empty()) return overridden;
  // A relative $XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  const std::string dataHome = EnvOrEmpty("XDG_DATA_HOME");
  if (!dataHome.empty() && fs::path(dataHome).is_absolute()) return fs::path(dataHome) / "slimegate";
  const std::string home = HomeDirectory();
  if (home.empty()) return {};
  return fs::path(home) / ".local" / "share" / "slimegate";
}

SettingsStore::SettingsStore(fs::path directory) : _directory(std::move(directory)) { Load(); }

fs::path SettingsStore::filePath() const { return _directory / FileName; }

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
  const auto it = _values.find(key);
  return it == _values.end() ? defaultValue : it->second;
}

void SettingsStore::SetInt(std::string_view key, int value) {
  const auto it = _values.find(key);
  if (it == _values.end())
    _values.emplace(std::string(key), value);
  else
    it->second = value;
}

bool SettingsStore::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void SettingsStore::DeleteKey(std::string_view key) {
  const auto it = _values.find(key);
  if (it != _values.end()) _values.erase(it);
}

void SettingsStore::DeleteAll() { _values.clear(); }

void SettingsStore::Load() {
  _values.clear();
  _noSave.reset();
  _lastSaveError.clear();
  if (_directory.empty()) return;
  const fs::path file = filePath();
  // Whatever cannot be read is left where it is, and nothing is saved over it: the player's
  // progress may still be in it (a file made readable again, a link whose target comes back).
  const auto playOnWithoutSaving = [this](std::string what) {
    Debug::LogError(fmt::format("Settings: {}; the game plays on without saving", what));
    _noSave = std::move(what);
  };
  std::error_code ec;
  const fs::file_status folder = fs::status(_directory, ec);
  if (ec && folder.type() != fs::file_type::not_found)  // a loop of links, no permission to look
    return playOnWithoutSaving(fmt::format("cannot open the folder {} ({})", _directory.string(), ec.message()));
  if (folder.type() != fs::file_type::not_found && folder.type() != fs::file_type::directory)
    return playOnWithoutSaving(fmt::format("{} is not a folder", _directory.string()));
  AtomicFile::SweepStaleTemporaries(file);
  const fs::file_status link = fs::symlink_status(file, ec);
  if (link.type() == fs::file_type::not_found) return;  // a fresh install: nothing stored yet
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found && link.type() == fs::file_type::symlink)
    return playOnWithoutSaving(fmt::format("{} is a link to a missing file", file.string()));

  const Result<std::string> text = FileText::Read(file, kMaxFileBytes);
  if (text.HasError()) return playOnWithoutSaving(fmt::format("cannot read {} ({})", file.string(), text.GetError()));
  Result<Values> loaded = ParseValues(text.Get());
  if (loaded.IsValid()) {
    _values = std::move(loaded).Get();
    return;
  }
  const std::string& reason = loaded.GetError();
  const Result<fs::path> aside = KeepAside(file);
  if (aside.IsValid())
    Debug::LogError(fmt::format("Settings: {} is damaged ({}); kept as {}, starting with empty settings",
                                file.string(), reason, aside.Get().filename().string()));
  else
    playOnWithoutSaving(
        fmt::format("{} is damaged ({}) and could not be kept aside ({})", file.string(), reason, aside.GetError()));
}

Result<void> SettingsStore::Save() {
  if (_noSave) return Failure{*_noSave};  // said once, when the store was loaded
  // A save that fails again for the same reason (every level end in a read-only folder) says
  // nothing new.
  const auto fail = [this](std::string reason) {
    std::string line = fmt::format("Settings: could not save {}: {}", filePath().string(), reason);
    if (line != _lastSaveError) Debug::LogError(line);
    _lastSaveError = std::move(line);
    return Failure{std::move(reason)};
  };
  if (_directory.empty()) return fail("no settings folder (no home folder is known)");

  // 1. The folder, created if missing.
  std::error_code ec;
  fs::create_directories(_directory, ec);
  if (ec) return fail(fmt::format("cannot create the folder ({})", ec.message()));

  // 2. Written whole beside the target and renamed over it: readers see the old file or the
  //    new one, never a mix, and a failed write leaves no temporary file.
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : _values) doc[key] = value;
  // A key that is not valid UTF-8 is written with replacement characters rather than failing.
  const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (const Result<void> written = AtomicFile::Write(filePath(), text); written.HasError()) {
    std::string line = "Settings: could not save " + written.GetError();
    if (line != _lastSaveError) Debug::LogError(line);
    _lastSaveError = std::move(line);
    return Failure{written.GetError()};
  }
  _lastSaveError.clear();
  if (afterSave) afterSave();
  return {};
}

}  // namespace sg
