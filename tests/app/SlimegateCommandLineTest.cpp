/*
 * Drives the slimegate program through its command line and judges it by exit code, captured
 * output and the trace file it writes. The first test makes a short good run and checks the traced
 * frames one by one; the second feeds in bad arguments and expects a failing exit with a telling
 * message. Both point the settings folder inside their own TempDir, so neither test depends on
 * settings stored elsewhere.
 */
#include "support/RunProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace sg {
namespace {

// A file that cannot be opened gives an empty vector, so callers check the size before indexing. A
// line that is not valid JSON makes parse throw, which fails the test.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(SlimegateCommandLine, HeadlessRunWritesOneTraceLinePerFrame) {
  test::TempDir dir;
  const auto trace = dir / "t.jsonl";
  // A name that is not UTF-8 is recorded with a replacement character, not refused mid-run.
  const auto r = test::RunProgram("slimegate", "--headless --frames 3 --settings-dir '" + (dir / "s").string() +
                                                   "' --trace '" + trace.string() + "' --watch 'Nobody,\xff'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto lines = ReadLines(trace);
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[static_cast<size_t>(i)]["frame"], i + 1);
    EXPECT_TRUE(lines[static_cast<size_t>(i)]["objects"]["Nobody"].is_null());
    // These three bytes are U+FFFD in UTF-8, the replacement for the lone \xff byte passed to
    // --watch.
    EXPECT_TRUE(lines[static_cast<size_t>(i)]["objects"]["\xEF\xBF\xBD"].is_null());
  }
  // Three frames of 1/60 s each: the last line should read about 0.05.
  EXPECT_NEAR(lines[2]["time"].get<double>(), 3.0 / 60.0, 1e-6);
}

TEST(SlimegateCommandLine, BadInvocationsFailWithAMessage) {
  test::TempDir dir;
  // Used twice: as a script with an unknown key name, and at the end as a settings path that is a
  // file.
  std::ofstream(dir / "bad.json") << R"({"events":[{"frame":1,"key":"Spcae","action":"down"}]})";
  struct Case {
    const char* what;
    std::string args;
    // Looked for anywhere in the output, so the rest of the wording may change. 4294967312 is 2^32
    // + 16 and would pass as 16 if cut to 32 bits.
    const char* message;
  } cases[] = {
      {"unknown option", "--bogus", "--bogus"},
      {"unknown scene", "--headless --scene Nope", "Nope"},
      {"unknown scene with a line break", "--headless --scene 'No\npe'", "Scene \"No\\npe\" couldn't be loaded"},
      {"negative frames", "--headless --frames -2", "frames"},
      {"missing input file", "--headless --input '" + (dir / "none.json").string() + "'", "none.json"},
      {"bad input script", "--headless --input '" + (dir / "bad.json").string() + "'", "Spcae"},
      {"endless input file", "--headless --input /dev/zero", "/dev/zero: cannot read the input script (is larger than"},
      {"frame time not a number", "--headless --dt nan", "--dt: expected a frame time"},
      {"size beyond an int", "--headless --size 4294967312x100", "--size: expected WxH"},
  };
  for (const Case& c : cases) {
    const auto r = test::RunProgram("slimegate", c.args + " --settings-dir '" + (dir / "s").string() + "'");
    EXPECT_NE(r.exitCode, 0) << c.what;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
  }
  // Settings that cannot be kept are said once; the game plays on without them.
  const auto r =
      test::RunProgram("slimegate", "--headless --frames 2 --settings-dir '" + (dir / "bad.json").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("bad.json is not a folder"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace sg
