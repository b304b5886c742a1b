/*
 * Checks the shape rules for the two SDK keys and how they are read from a variable, a JSON file
 * or the development defaults. The fixture gives each test an empty folder, where Write puts the
 * config file that Sources then names, and SdkKeys::Read turns those sources into two optional
 * keys. A LogCapture made before the read shows what it reported.
 */
#include "game/sdk/SdkKeys.h"

#include "engine/core/Log.h"
#include "support/TempPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace sg {
namespace {

namespace fs = std::filesystem;

const std::string kGoodKey = std::string(40, 'A') + std::string(40, '_') + "z09Z1a";  // 86
const std::string kGoodToken = "abc123def456";

TEST(SdkKeys, Shapes) {
  EXPECT_TRUE(SdkKeys::IsAdSdkKey(kGoodKey));
  EXPECT_TRUE(SdkKeys::IsAdSdkKey(SdkKeys::kDevelopmentAdSdkKey));
  // Each refusal breaks one rule: 85 characters, then 87, then the right 86 with a hyphen as the
  // last.
  EXPECT_FALSE(SdkKeys::IsAdSdkKey(kGoodKey.substr(1)));
  EXPECT_FALSE(SdkKeys::IsAdSdkKey(kGoodKey + "a"));
  EXPECT_FALSE(SdkKeys::IsAdSdkKey(std::string(85, 'a') + "-"));
  EXPECT_TRUE(SdkKeys::IsAttributionToken(kGoodToken));
  EXPECT_TRUE(SdkKeys::IsAttributionToken(SdkKeys::kDevelopmentAttributionToken));
  // Eleven characters, then twelve with a capital letter, then twelve with an underscore.
  EXPECT_FALSE(SdkKeys::IsAttributionToken("abc123def45"));
  EXPECT_FALSE(SdkKeys::IsAttributionToken("abc123def45A"));
  EXPECT_FALSE(SdkKeys::IsAttributionToken("abc123def45_"));
}

class SdkKeysFile : public ::testing::Test {
 protected:
  SdkKeysFile() : dir(test::FreshTempPath("slimegate-sdk")) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~SdkKeysFile() override { fs::remove_all(dir); }
  fs::path Write(const std::string& text) {
    const fs::path p = dir / SdkKeys::kConfigFileName;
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
  // Clearing the struct also drops the variable set above, so with a file that does not exist both
  // keys fall to the defaults, and nothing is logged.
  sources = {};
  sources.configFile = dir / "absent.json";
  keys = SdkKeys::Read(sources);
  EXPECT_EQ(keys.adSdkKey, SdkKeys::kDevelopmentAdSdkKey);
  EXPECT_EQ(keys.attributionToken, SdkKeys::kDevelopmentAttributionToken);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SdkKeysFile, BadFileValuesAreReportedWithoutTheValue) {
  struct Case {
    const char* name;
    std::string text;
    int errors;
    // Whether the key has a value after the read: a bad entry leaves its own key empty, without
    // falling back to the default, while a key the file does not mention still gets one.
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

}  // namespace
}  // namespace sg
