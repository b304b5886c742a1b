/*
 * Checks which strings pass as an ad SDK key or an attribution token, and what SdkKeys::Read
 * returns and logs for different states of its sources. The fixture gives a test an empty folder;
 * the test puts a key file there, fills in Sources and calls Read. Two outcomes are told apart: a
 * value that nobody supplied falls back to the development default in silence, while one that was
 * supplied badly stays empty and is logged. A LogCapture is set up before Read runs, so that it
 * holds the lines of that call.
 */
#include "game/sdk/SdkKeys.h"

#include "engine/core/Log.h"
#include "support/AsPlainUser.h"
#include "support/TempPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <string>

namespace sg {
namespace {

namespace fs = std::filesystem;

const std::string kGoodKey = std::string(40, 'A') + std::string(40, '_') + "z09Z1a";  // 86
const std::string kGoodToken = "abc123def456";

// A key is 86 characters long: 85 or 87 fail, and so does a dash at the right length. A token is
// 12 characters long, and a capital or an underscore makes it fail, though a key may hold both.
TEST(SdkKeys, Shapes) {
  EXPECT_TRUE(SdkKeys::IsAdSdkKey(kGoodKey));
  EXPECT_TRUE(SdkKeys::IsAdSdkKey(SdkKeys::kDevelopmentAdSdkKey));
  EXPECT_FALSE(SdkKeys::IsAdSdkKey(kGoodKey.substr(1)));
  EXPECT_FALSE(SdkKeys::IsAdSdkKey(kGoodKey + "a"));
  EXPECT_FALSE(SdkKeys::IsAdSdkKey(std::string(85, 'a') + "-"));
  EXPECT_TRUE(SdkKeys::IsAttributionToken(kGoodToken));
  EXPECT_TRUE(SdkKeys::IsAttributionToken(SdkKeys::kDevelopmentAttributionToken));
  EXPECT_FALSE(SdkKeys::IsAttributionToken("abc123def45"));
  EXPECT_FALSE(SdkKeys::IsAttributionToken("abc123def45A"));
  EXPECT_FALSE(SdkKeys::IsAttributionToken("abc123def45_"));
}

class SdkKeysFile : public ::testing::Test {
 protected:
  // Clears the path first, so that nothing left there by a broken-off run can be read as a key
  // file.
  SdkKeysFile() : dir(test::FreshTempPath("slimegate-sdk")) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~SdkKeysFile() override { fs::remove_all(dir); }
  fs::path Write(const std::string& text) {
    const fs::path p = dir / SdkKeys::kConfigFileName;
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before Read opens it.
    std::ofstream(p) << text;
    return p;
  }
  fs::path dir;
};

// The variable wins over the file, the file over the development default.
TEST_F(SdkKeysFile, SourcesInOrder) {
  LogCapture log;
  SdkKeys::Sources sources;
  sources.configFile = Write(R"({"adSdkKey": ")" + kGoodKey + R"(", "attributionToken": "fromfile0000"})");
  SdkKeys keys = SdkKeys::Read(sources);
  EXPECT_EQ(keys.adSdkKey, kGoodKey);
  EXPECT_EQ(keys.attributionToken, "fromfile0000");
  sources.attributionTokenVariable = kGoodToken;
  keys = SdkKeys::Read(sources);
  EXPECT_EQ(keys.attributionToken, kGoodToken);
  // Drops the token variable too, so that the values below can only be the defaults.
  sources = {};
  sources.configFile = dir / "absent.json";
  keys = SdkKeys::Read(sources);
  EXPECT_EQ(keys.adSdkKey, SdkKeys::kDevelopmentAdSdkKey);
  EXPECT_EQ(keys.attributionToken, SdkKeys::kDevelopmentAttributionToken);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SdkKeysFile, BadFileValuesAreReportedWithoutTheValue) {
  // adKey and token say whether that value is still given. A value of the wrong shape or type
  // empties its own field only and the other takes its default; text that does not parse empties
  // both.
  struct Case {
    const char* name;
    std::string text;
    int errors;
    bool adKey;
    bool token;
  };
  const Case cases[] = {
      {"wrong key", R"({"adSdkKey": "secretButShort"})", 1, false, true},
      {"token not text", R"({"attributionToken": 12})", 1, true, false},
      {"not an object", "[1, 2", 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    SdkKeys::Sources sources;
    sources.configFile = Write(c.text);
    const SdkKeys keys = SdkKeys::Read(sources);
    EXPECT_EQ(static_cast<int>(log.texts(LogLevel::Error).size()), c.errors);
    for (const LogLine& line : log.lines()) {
      EXPECT_EQ(line.text.find("secretButShort"), std::string::npos);
      EXPECT_NE(line.text.find(SdkKeys::kConfigFileName), std::string::npos) << line.text;
    }
    EXPECT_EQ(keys.adSdkKey.has_value(), c.adKey);
    EXPECT_EQ(keys.attributionToken.has_value(), c.token);
  }
}

// A key file that cannot be used gives one line with its reason; a variable still wins over
// it, and an SDK whose value it was to give is not started (it never falls to the default).
TEST_F(SdkKeysFile, UnusableFilesGiveOneAccurateLineAndLeaveTheVariables) {
  const fs::path file = dir / SdkKeys::kConfigFileName;
  const struct {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"a folder", [&] { fs::create_directory(file); }, "is a folder, not a file"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
      {"a loop of links", [&] { fs::create_symlink(file.filename(), file); }, "Too many levels of symbolic links"},
      {"a link to nothing", [&] { fs::create_symlink("gone.json", file); }, "No such file or directory"},
      {"too large", [&] { Write(R"({"adSdkKey": ")" + std::string(100000, 'a') + "\"}"); },
       "is larger than 65536 bytes"},
      {"a key twice", [&] { Write(R"({"attributionToken": "a", "attributionToken": "b"})"); },
       "duplicate key \"attributionToken\""},
      {"not JSON", [&] { Write("[1, 2"); }, "not valid JSON"},
      {"not an object", [&] { Write("[1, 2]"); }, "is not a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases put a folder, a pipe, links and plain files at one path, and creating a link or
    // pipe fails where the name is taken, so the previous case has to go first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make();
    SdkKeys::Sources sources;
    sources.configFile = file;
    {
      LogCapture log;
      const SdkKeys keys = SdkKeys::Read(sources);
      EXPECT_FALSE(keys.adSdkKey);
      EXPECT_FALSE(keys.attributionToken);
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0].text.rfind("sdk-keys.json: ", 0), 0u) << log.lines()[0].text;
      EXPECT_NE(log.lines()[0].text.find(c.reason), std::string::npos) << log.lines()[0].text;
      EXPECT_NE(log.lines()[0].text.find("neither SDK is started"), std::string::npos) << log.lines()[0].text;
    }
    {
      LogCapture log;
      sources.adSdkKeyVariable = kGoodKey;
      const SdkKeys keys = SdkKeys::Read(sources);
      EXPECT_EQ(keys.adSdkKey, kGoodKey) << "the variable comes before the file";
      // The token still depends on the unusable file, so one line remains, and it names that SDK
      // alone.
      EXPECT_FALSE(keys.attributionToken);
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_NE(log.lines()[0].text.find("the attribution SDK is not started"), std::string::npos);
    }
    {
      LogCapture log;
      // The key variable is still set from the block above, so now neither value needs the file.
      sources.attributionTokenVariable = kGoodToken;
      const SdkKeys keys = SdkKeys::Read(sources);
      EXPECT_EQ(keys.adSdkKey, kGoodKey);
      EXPECT_EQ(keys.attributionToken, kGoodToken);
      EXPECT_TRUE(log.lines().empty()) << "a file no value needs is not read";
    }
  }
}

// Unreadable for want of permission (root reads any file, so checked as a plain user).
TEST_F(SdkKeysFile, AFileWithoutPermissionGivesOneLine) {
  // The value "x" is too short to be a key anyway, so it is the logged reason that shows the file
  // was not opened.
  const fs::path file = Write(R"({"adSdkKey": "x"})");
  fs::permissions(file, fs::perms::none);
  // Others may enter the folder, so that the refusal comes from the file itself.
  fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  test::AsPlainUser([&] {
    LogCapture log;
    SdkKeys::Sources sources;
    sources.configFile = file;
    const SdkKeys keys = SdkKeys::Read(sources);
    EXPECT_FALSE(keys.adSdkKey);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("cannot open: Permission denied"), std::string::npos) << log.lines()[0].text;
  });
}

}  // namespace
}  // namespace sg
