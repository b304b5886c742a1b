#include "engine/core/SettingsStore.h"

#include "engine/core/Log.h"
#include "support/AsPlainUser.h"
#include "support/ResultChecks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace sg {
namespace {
namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class SettingsStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    _root = fs::temp_directory_path() / fmt::format("sg-settings-test-{}-{}", ::getpid(), counter++);
    fs::remove_all(_root);
    fs::create_directories(_root);
    dir = _root / "store";
  }
  void TearDown() override { fs::remove_all(_root); }

  fs::path file() const { return dir / SettingsStore::FileName; }

  fs::path _root;
  fs::path dir;  ///< the settings folder; not created in advance
};

TEST_F(SettingsStoreTest, ValuesSurviveASaveAndALoad) {
  LogCapture log;
  {
    SettingsStore store(dir / "nested");
    EXPECT_TRUE(store.values().empty());
    store.SetInt("level", 2);
    store.SetInt("min", INT_MIN);
    store.SetInt("max", INT_MAX);
    store.SetInt("gone", 7);
    store.SetInt("level", 3);  // overwrite
    store.DeleteKey("gone");
    store.DeleteKey("never there");
    // The hook runs once per save, when the file on disk already holds the new values.
    int hooked = 0;
    store.afterSave = [&] {
      ++hooked;
      EXPECT_EQ(SettingsStore(dir / "nested").GetInt("level"), 3);
    };
    ASSERT_TRUE(test::Succeeded(store.Save()));
    EXPECT_EQ(hooked, 1);
  }
  SettingsStore loaded(dir / "nested");
  EXPECT_EQ(loaded.GetInt("level", 1), 3);
  EXPECT_EQ(loaded.GetInt("min"), INT_MIN);
  EXPECT_EQ(loaded.GetInt("max"), INT_MAX);
  EXPECT_FALSE(loaded.HasKey("gone"));
  EXPECT_EQ(loaded.GetInt("gone", -5), -5);
  EXPECT_EQ(loaded.values().size(), 3u);

  loaded.DeleteAll();
  ASSERT_TRUE(test::Succeeded(loaded.Save()));
  EXPECT_TRUE(SettingsStore(dir / "nested").values().empty());
  EXPECT_TRUE(log.lines().empty());
  // Only the settings file is left in the folder: no temporary files.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "nested")) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(SettingsStoreTest, APrivateFileStaysPrivateWhenSaved) {
  fs::create_directories(dir);
  WriteText(file(), "{\"level\": 1}");
  fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
  SettingsStore store(dir);
  store.SetInt("level", 2);
  ASSERT_TRUE(test::Succeeded(store.Save()));
  EXPECT_EQ(SettingsStore(dir).GetInt("level"), 2);
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsStoreTest, MissingFileReadsEmptyWithoutError) {
  LogCapture log;
  SettingsStore store(dir);
  EXPECT_EQ(store.GetInt("level", 1), 1);
  EXPECT_FALSE(store.HasKey("level"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(fs::exists(dir));  // loading creates nothing
}

// A settings file that cannot be read may still hold the player's progress: it is left in place,
// the store says once that the game plays on without saving, and no save ever replaces it.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsNeverReplaced) {
  const struct {
    const char* name;
    std::function<void(const fs::path& file)> make;
    const char* reason;
  } cases[] = {
      {"a link to a missing file", [](const fs::path& f) { fs::create_symlink("elsewhere.json", f); },
       "is a link to a missing file"},
      {"a loop of links", [](const fs::path& f) { fs::create_symlink(f.filename(), f); },
       "Too many levels of symbolic links"},
      {"a pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "is not a regular file"},
      {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, "is a folder, not a file"},
      {"over the size limit",
       [](const fs::path& f) { WriteText(f, "{\"level\": 2}" + std::string(SettingsStore::kMaxFileBytes, ' ')); },
       "is larger than 1048576 bytes"},
      {"no permission to read",  // as a plain user: root reads any file
       [](const fs::path& f) {
         WriteText(f, "{\"level\": 2}");
         fs::permissions(f, fs::perms::none);
       },
       "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(dir);
    c.make(file());
    // The unprivileged user may write the folder, so only the rule keeps the file.
    fs::permissions(_root, fs::perms::all);
    fs::permissions(dir, fs::perms::all);
    const auto before = fs::symlink_status(file()).type();
    test::AsPlainUser([&] {
      LogCapture log;
      SettingsStore store(dir);
      EXPECT_TRUE(store.values().empty());
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_NE(log.lines()[0].text.find(c.reason), std::string::npos) << log.lines()[0].text;
      EXPECT_NE(log.lines()[0].text.find("the game plays on without saving"), std::string::npos);
      for (int level : {2, 1}) {
        store.SetInt("level", level);
        EXPECT_TRUE(store.Save().HasError());
        EXPECT_EQ(store.GetInt("level"), level);
      }
      EXPECT_EQ(log.lines().size(), 1u) << "said once, at the start";
    });
    EXPECT_EQ(fs::symlink_status(file()).type(), before);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1) << "nothing kept aside, no target made for the link";
    fs::remove_all(dir);
  }
}

TEST_F(SettingsStoreTest, StaleTemporariesAreSweptAtStartUnlessFreshOrLocked) {
  fs::create_directories(dir);
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  const struct {
    const char* name;
    bool old;
    bool locked;
    bool kept;
  } cases[] = {
      {".settings.json.tmp.aaaaaa", true, false, false},
      {"settings.json.tmp.bbbbbb", true, false, false},  // the name earlier versions used
      {".settings.json.tmp.cccccc", false, false, true},
      {".settings.json.tmp.dddddd", true, true, true},
      {".other.json.tmp.eeeeee", true, false, true},
  };
  std::vector<int> locks;
  for (const auto& c : cases) {
    WriteText(dir / c.name, "{");
    if (c.old) fs::last_write_time(dir / c.name, old);
    if (c.locked) {
      locks.push_back(::open((dir / c.name).c_str(), O_RDONLY));
      ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
    }
  }
  SettingsStore store(dir);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), c.kept) << c.name;
  for (const int fd : locks) ::close(fd);
}

TEST_F(SettingsStoreTest, DamagedFileReadsEmptyAndIsKeptAside) {
  const char* cases[] = {
      "",                                 // empty file
      "{\"level\": 2",                    // cut short
      "level=2",                          // not JSON
      "\xff\xfe",                         // binary
      "[1, 2]",                           // not an object
      "2",                                // a bare number
      "{\"level\": \"2\"}",               // text value
      "{\"level\": 2.5}",                 // not an integer
      "{\"level\": 2.0}",                 // a float, even if whole
      "{\"level\": true}",                // boolean
      "{\"level\": null}",                // null
      "{\"level\": [2]}",                 // array
      "{\"level\": {\"value\": 2}}",      // nested object
      "{\"level\": 2147483648}",          // above int range
      "{\"level\": -2147483649}",         // below int range
      "{\"level\": 18446744073709551616}",  // beyond 64 bits
      "{\"level\": 1e999}",               // beyond double range
      "{\"ok\": 1, \"level\": \"x\"}",    // one bad value spoils the file
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    fs::create_directories(dir);
    WriteText(file(), text);
    LogCapture log;
    SettingsStore store(dir);
    EXPECT_TRUE(store.values().empty());
    EXPECT_EQ(store.GetInt("level", 1), 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find(file().string()), std::string::npos) << log.lines()[0].text;
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(ReadText(dir / "settings.json.damaged"), text);
    // The store works on: a save writes a sound file.
    store.SetInt("level", 2);
    ASSERT_TRUE(test::Succeeded(store.Save()));
    EXPECT_EQ(SettingsStore(dir).GetInt("level"), 2);
    fs::remove_all(dir);
  }
}

TEST_F(SettingsStoreTest, EarlierDamagedCopiesAreNotOverwritten) {
  fs::create_directories(dir);
  LogCapture log;
  for (int n = 4; n <= 100; ++n) WriteText(dir / fmt::format("settings.json.damaged-{}", n), "older");
  for (const char* text : {"first", "second", "third", "fourth"}) {
    WriteText(file(), text);
    SettingsStore store(dir);
  }
  EXPECT_EQ(ReadText(dir / "settings.json.damaged"), "first");
  EXPECT_EQ(ReadText(dir / "settings.json.damaged-2"), "second");
  EXPECT_EQ(ReadText(dir / "settings.json.damaged-3"), "third");
  EXPECT_EQ(ReadText(dir / "settings.json.damaged-100"), "older");
  EXPECT_EQ(ReadText(dir / "settings.json.damaged-101"), "fourth") << "no cap on the copies kept";
  EXPECT_EQ(log.Count(LogLevel::Error, "damaged"), 4);
}

TEST_F(SettingsStoreTest, FailedSaveLogsOncePerCauseAndKeepsValues) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& dir);
    int loadErrors;  ///< error lines expected from loading
    int saveErrors;  ///< error lines expected from the saves that follow
  } cases[] = {
      {"the folder is a file", [](const fs::path& d) { WriteText(d, "not a folder"); }, 1, 0},
      {"the folder is a loop of links", [](const fs::path& d) { fs::create_symlink(d.filename(), d); }, 1, 0},
      {"a read-only folder holding the stored level",
       [](const fs::path& d) {
         fs::create_directories(d);
         WriteText(d / SettingsStore::FileName, "{\"level\": 1}");
         // Readable by the unprivileged user whatever the creation mask; the folder not writable.
         fs::permissions(d.parent_path(), fs::perms::others_exec, fs::perm_options::add);
         fs::permissions(d / SettingsStore::FileName, fs::perms::others_read, fs::perm_options::add);
         fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
       },
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(dir);
    test::AsPlainUser([&] {
      LogCapture log;
      SettingsStore store(dir);
      store.afterSave = [] { ADD_FAILURE() << "a failed save ran the after-save hook"; };
      EXPECT_EQ(static_cast<int>(log.lines().size()), c.loadErrors);
      log.Clear();
      // Plays on: every save fails, the values stay in memory; the same cause is said once.
      for (int level : {2, 1, 2}) {
        store.SetInt("level", level);
        const Result<void> saved = store.Save();
        ASSERT_TRUE(saved.HasError());
        EXPECT_FALSE(saved.GetError().empty());
        EXPECT_EQ(store.GetInt("level"), level);
      }
      EXPECT_EQ(static_cast<int>(log.lines().size()), c.saveErrors);
      EXPECT_EQ(log.Count(LogLevel::Error, "could not save"), c.saveErrors);
    });
    std::error_code loop;               // the folder may be a loop of links
    if (fs::is_directory(dir, loop)) {  // no temporary file left behind, the stored file as it was
      int entries = 0;
      for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
      EXPECT_EQ(entries, 1);
      if (fs::is_regular_file(file())) {
        EXPECT_EQ(ReadText(file()), "{\"level\": 1}");
      }
      fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(dir);
  }
}

// A damaged file that cannot be moved aside (a folder the player may not change) stays, and no
// save replaces it.
TEST_F(SettingsStoreTest, ADamagedFileThatCannotBeKeptAsideIsNotReplaced) {
  fs::create_directories(dir);
  WriteText(file(), "{\"level\": 2");
  fs::permissions(file(), fs::perms::all);
  fs::permissions(_root, fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  test::AsPlainUser([&] {
    LogCapture log;
    SettingsStore store(dir);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("could not be kept aside (Permission denied); the game plays on without saving"),
              std::string::npos)
        << log.lines()[0].text;
    store.SetInt("level", 1);
    EXPECT_TRUE(store.Save().HasError());
    EXPECT_EQ(log.lines().size(), 1u);
  });
  EXPECT_EQ(ReadText(file()), "{\"level\": 2");
}

// Sets or unsets environment variables for one scope.
class EnvOverride {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    _saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvOverride() {
    for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

TEST(SettingsDirectory, ResolvesOverridesInOrder) {
  struct Case {
    const char* explicitDir;
    const char* overrideVar;  ///< SLIMEGATE_SETTINGS_DIR; null: unset
    const char* dataHome;     ///< XDG_DATA_HOME; null: unset
    const char* home;
    const char* expected;
  } cases[] = {
      {"", "/over", "/data", "/h/player", "/over"},
      {"/cli", "/over", "/data", "/h/player", "/cli"},
      {"", nullptr, "/data", "/h/player", "/data/slimegate"},
      {"", "", "/data", "/h/player", "/data/slimegate"},
      {"", nullptr, "", "/h/player", "/h/player/.local/share/slimegate"},
      {"", nullptr, "relative/data", "/h/player", "/h/player/.local/share/slimegate"},
      {"", nullptr, nullptr, "/h/player", "/h/player/.local/share/slimegate"},
      {"", "relative/over", nullptr, "/h/player", "relative/over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EnvOverride env;
    env.Set("SLIMEGATE_SETTINGS_DIR", c.overrideVar);
    env.Set("XDG_DATA_HOME", c.dataHome);
    env.Set("HOME", c.home);
    EXPECT_EQ(SettingsStore::ResolveDirectory(c.explicitDir), fs::path(c.expected));
  }
}

TEST_F(SettingsStoreTest, EnvironmentOverrideIsWhereTheStoreWrites) {
  EnvOverride env;
  env.Set("SLIMEGATE_SETTINGS_DIR", dir.c_str());
  SettingsStore store(SettingsStore::ResolveDirectory());
  store.SetInt("level", 2);
  ASSERT_TRUE(test::Succeeded(store.Save()));
  EXPECT_EQ(SettingsStore(dir).GetInt("level"), 2);
}

// The level the game stores next after this one: 1, 2, 1, ...
int NextLevel(int level) { return level >= 2 ? 1 : level + 1; }

// A process advancing and saving the level, killed at 1,000 random moments (while it loads,
// between saves, inside one), leaves the file that the last finished save wrote, or the one that
// the interrupted save was writing: never a broken one, and the next start reads it silently.
TEST_F(SettingsStoreTest, KilledDuringSavesLeavesOldOrNewValue) {
  {
    SettingsStore store(dir);
    store.SetInt("counter", 0);
    store.SetInt("mirror", 0);
    store.SetInt("level", 1);
    ASSERT_TRUE(test::Succeeded(store.Save()));
  }
  // The child announces each value here before it starts saving it.
  void* mem = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* pending = new (mem) std::atomic<int>(0);

  // A random seed each run, printed; SLIMEGATE_TEST_SEED=N replays a run.
  unsigned seed = std::random_device{}();
  if (const char* given = std::getenv("SLIMEGATE_TEST_SEED"); given != nullptr && *given != '\0') {
    char* end = nullptr;
    seed = static_cast<unsigned>(std::strtoul(given, &end, 10));
    ASSERT_EQ(*end, '\0') << "SLIMEGATE_TEST_SEED is not a number: " << given;
  }
  std::printf("kill timing seed %u (replay: SLIMEGATE_TEST_SEED=%u)\n", seed, seed);
  std::fflush(stdout);  // before the children copy the buffer
  SCOPED_TRACE(testing::Message() << "seed " << seed << " (replay: SLIMEGATE_TEST_SEED=" << seed << ")");
  std::mt19937 rng(seed);
  constexpr int rounds = 1000;
  int start = 0;
  for (int round = 0; round < rounds; ++round) {
    pending->store(start);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Debug::SetEcho(false);
      SettingsStore store(dir);
      int v = store.GetInt("counter", -1);
      for (;;) {
        ++v;
        store.SetInt("counter", v);
        store.SetInt("mirror", v);
        store.SetInt("level", NextLevel(store.GetInt("level", 1)));
        pending->store(v);
        static_cast<void>(store.Save());  // a failed save is reported by the store itself
      }
    }
    // Let a random number of saves pass, then kill at a random point inside the next ones.
    const int saves = std::uniform_int_distribution<int>(0, 3)(rng);
    bool childDied = false;
    while (pending->load() < start + saves && !childDied) {
      int status = 0;
      childDied = ::waitpid(pid, &status, WNOHANG) == pid;
      ::sched_yield();
    }
    ASSERT_FALSE(childDied) << "the saving process ended by itself";
    ::usleep(std::uniform_int_distribution<unsigned>(0, 400)(rng));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    const int last = pending->load();
    const nlohmann::json doc = nlohmann::json::parse(ReadText(file()), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << "round " << round << ": " << ReadText(file());
    ASSERT_TRUE(doc.contains("counter") && doc["counter"].is_number_integer());
    const int counter = doc["counter"].get<int>();
    ASSERT_TRUE(counter == last || counter == last - 1)
        << "round " << round << ": counter " << counter << ", last announced " << last;
    ASSERT_EQ(doc["mirror"], doc["counter"]) << "round " << round;
    // Level 1 with the counter even, 2 with it odd: the level moved with every save.
    ASSERT_EQ(doc["level"], counter % 2 == 0 ? 1 : 2) << "round " << round;

    LogCapture log;
    ASSERT_EQ(SettingsStore(dir).GetInt("counter", -1), counter);
    ASSERT_TRUE(log.lines().empty()) << "round " << round << ": " << log.lines().front().text;
    start = counter;
  }
  ::munmap(mem, sizeof(std::atomic<int>));
}

}  // namespace
}  // namespace sg
