#include "support/FileBytes.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// The screen has the same size with and without pictures, so one timeline steers the slime
// the same way in both runs (a drag of 81 pixels is a full deflection at the default size).
TEST(SlimegateCommandLine, ATimelineSteersTheSameWithAndWithoutPictures) {
  test::TempDir dir;
  std::ofstream(dir / "drag.json") << R"({"events":[{"frame":3,"pointer":"down","x":270,"y":200},)"
                                      R"({"frame":4,"pointer":"move","x":270,"y":281}]})";
  std::vector<nlohmann::json> slimes[2];
  for (int run = 0; run < 2; ++run) {
    const auto trace = dir / ("t" + std::to_string(run) + ".jsonl");
    const std::string picture = run == 1 ? " --screenshot '" + (dir / "last.png").string() + "'" : "";
    const auto r = test::RunProgram(
        "slimegate", "--headless --scene GameScene_1 --frames 8 --watch Slime --settings-dir '" + (dir / "s").string() +
                         "' --input '" + (dir / "drag.json").string() + "' --trace '" + trace.string() + "'" + picture);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const nlohmann::json& line : ReadLines(trace)) slimes[run].push_back(line["objects"]["Slime"]);
  }
  ASSERT_EQ(slimes[0].size(), 8u);
  EXPECT_EQ(slimes[0], slimes[1]);
  // Full deflection up: the slime is as thin and tall as it gets.
  EXPECT_NEAR(slimes[0].back()["scale"][0].get<double>(), 0.5, 1e-6);
  EXPECT_NEAR(slimes[0].back()["scale"][1].get<double>(), 2.0, 1e-6);
}

// A machine without a sound card: the game says so in one warning line, and the sound
// library's own lines do not reach the terminal (on a machine with one, nothing is said).
TEST(SlimegateCommandLine, ASilentStartIsOneWarningLine) {
  test::TempDir dir;
  const auto alsa =
      test::RunShell("SDL_AUDIODRIVER=alsa '" + (test::BinDir() / "slimegate").string() +
                     "' --headless --scene RenderTest --frames 2 --settings-dir '" + (dir / "s").string() + "'");
  ASSERT_EQ(alsa.exitCode, 0) << alsa.output;
  EXPECT_EQ(alsa.output.find("ALSA lib"), std::string::npos) << alsa.output;
  EXPECT_EQ(alsa.output.find("error"), std::string::npos) << alsa.output;
  const std::size_t silent = alsa.output.find("the game runs silent");
  if (silent != std::string::npos) {
    EXPECT_EQ(alsa.output.rfind("warning: the sound device could not open", silent),
              alsa.output.rfind('\n', silent) + 1)
        << alsa.output;
    EXPECT_EQ(alsa.output.find("the game runs silent", silent + 1), std::string::npos) << "said once";
  }
}

TEST(SlimegateCommandLine, BadInvocationsFailWithAMessage) {
  test::TempDir dir;
  std::ofstream(dir / "bad.json") << R"({"events":[{"frame":1,"key":"Spcae","action":"down"}]})";
  struct Case {
    const char* what;
    std::string args;
    const char* message;
  } cases[] = {
      {"unknown option", "--bogus", "--bogus"},
      {"unknown scene", "--headless --scene Nope", "Nope"},
      {"unknown scene with a line break", "--headless --scene 'No\npe'", "Scene \"No\\npe\" couldn't be loaded"},
      {"negative frames", "--headless --frames -2",
       "--frames: expected a frame count from 0 to 2147483647, got \"-2\""},
      {"frames beyond an int", "--headless --frames 99999999999", "--frames: expected a frame count from 0 to"},
      {"missing input file", "--headless --input '" + (dir / "none.json").string() + "'", "none.json"},
      {"bad input script", "--headless --input '" + (dir / "bad.json").string() + "'", "Spcae"},
      {"endless input file", "--headless --input /dev/zero",
       "/dev/zero: cannot read the input script (is not a regular file"},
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

// Text from outside (option values, command names) is quoted as a short escaped excerpt: the
// error stays one short line, and no escape code or line break of the input reaches the terminal.
TEST(SlimegateCommandLine, ErrorsQuoteOutsideTextAsShortEscapedExcerpts) {
  test::TempDir dir;
  const std::string run = "--headless --scene RenderTest --frames 1 --settings-dir '" + (dir / "s").string() + "' ";
  const std::string huge(120000, 'n');
  const struct {
    const char* what;
    std::string args;
    const char* line;  ///< the start of the error line
  } cases[] = {
      {"a command with a line break", run + "--command 'Cam\nera/Draw'",
       "editor command \"Cam\\nera/Draw\": no object"},
      {"a command with an escape code", run + "--command '\x1b[2JCamera/Draw'",
       "editor command \"\\u001b[2JCamera/Draw\": no object"},
      {"a 120 KB command", run + "--command '" + huge + "/Draw'", "editor command \"nnnnnnnnnnnnnnnnnnnn"},
      {"a scene with an escape code", "--headless --settings-dir '" + (dir / "s").string() + "' --scene '\x1b[31mRed'",
       "Scene \"\\u001b[31mRed\" couldn't be loaded"},
      {"an option with an escape code", run + "'--b\x1b[31mogus'",
       "The following argument was not expected: --b\\x1b[31mogus"},
      {"a 120 KB option", run + "'--" + huge + "'", "The following argument was not expected: --nnnnnnnn"},
  };
  for (const auto& c : cases) {
    const auto r = test::RunProgram("slimegate", c.args);
    EXPECT_NE(r.exitCode, 0) << c.what;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << c.what << ": an escape code reached the output";
    size_t errorLines = 0;
    for (size_t start = 0; start < r.output.size();) {
      const size_t end = std::min(r.output.find('\n', start), r.output.size());
      const std::string line = r.output.substr(start, end - start);
      EXPECT_LT(line.size(), 300u) << c.what;
      if (line.find(c.line) != std::string::npos) ++errorLines;
      start = end + 1;
    }
    EXPECT_EQ(errorLines, 1u) << c.what << ": " << r.output.substr(0, 2000);
  }
}

// A target name near the longest a folder takes still saves (the temporary name is cut to fit),
// and a private file stays private.
TEST(SlimegateCommandLine, SaveSceneToALongNameKeepsAPrivateFilePrivate) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const fs::path target = dir / (std::string(245, 's') + ".json");
  std::ofstream(target) << "{}";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  const auto r = test::RunProgram("slimegate", "--headless --scene Sample --frames 1 --settings-dir '" +
                                                   (dir / "s").string() + "' --save-scene '" + target.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(test::FileBytes(target).find("\"objects\""), std::string::npos);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Hostile files in a copy of the asset folder: each is refused with one line naming it, without
// being opened for reading, and the game plays on (silent for that clip, with the SDKs as for
// any unreadable key file). A run that blocked would be ended by the timeout and fail.
TEST(SlimegateCommandLine, PipesLoopsAndWideSoundsInTheAssetsAreRefusedAndTheGamePlaysOn) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    const char* file;
    std::function<void(const fs::path&)> make;
    const char* line;
  } cases[] = {
      {"a pipe as the key file", "sdk-keys.json", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "sdk-keys.json: is not a regular file (a device, a pipe or a socket); neither SDK is started"},
      {"a loop of links as the key file", "sdk-keys.json",
       [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       "sdk-keys.json: cannot open: Too many levels of symbolic links; neither SDK is started"},
      {"a pipe as the pass sound", "sounds/pass.wav",
       [](const fs::path& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       },
       "AudioClip: sounds/pass.wav: is not a regular file"},
      {"a pass sound of 256 channels", "sounds/pass.wav",
       [](const fs::path& p) {
         std::fstream wav(p, std::ios::in | std::ios::out | std::ios::binary);
         wav.seekp(22);
         wav.write("\0\1", 2);  // the channel count
       },
       "AudioClip: sounds/pass.wav: a WAV file of 256 channels (at most 8)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    fs::copy(fs::path(SLIMEGATE_SOURCE_DIR) / "assets", dir / "assets", fs::copy_options::recursive);
    fs::remove(dir / "assets" / "sdk-keys.json");  // a developer's own key file stays out of the test
    c.make(dir / "assets" / c.file);
    // The autopilot passes level 1's first gates within these frames, so the pass sound plays.
    const auto r =
        test::RunShell("SLIMEGATE_ASSETS='" + (dir / "assets").string() + "' timeout 120 '" +
                       (test::BinDir() / "slimegate").string() + "' --headless --autopilot --frames 600 " +
                       "--settings-dir '" + (dir / "s").string() + "' --trace '" + (dir / "t.jsonl").string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    size_t count = 0;
    for (size_t at = r.output.find(c.line); at != std::string::npos; at = r.output.find(c.line, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << r.output;
    EXPECT_NE(test::FileBytes(dir / "t.jsonl").find("\"frame\":600"), std::string::npos) << "played to the end";
  }
}

TEST(SlimegateCommandLine, ATraceIsWrittenOnlyToARegularFile) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", dir / "link-to-pipe");
  const struct {
    const char* what;
    fs::path target;
    const char* reason;
  } cases[] = {
      {"a folder", dir / "folder", "is a folder, not a file"},
      {"a pipe", dir / "pipe", "is not a regular file (a device, a pipe or a socket)"},
      {"a link to a pipe", dir / "link-to-pipe", "is not a regular file (a device, a pipe or a socket)"},
      {"a folder that is missing", dir / "none" / "t.jsonl", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const auto r = test::RunShell("timeout 60 '" + (test::BinDir() / "slimegate").string() +
                                  "' --headless --frames 2 --settings-dir '" + (dir / "s").string() + "' --trace '" +
                                  c.target.string() + "'");
    EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.output;
    EXPECT_NE(r.output.find(c.target.string() + ": cannot write the trace: " + c.reason), std::string::npos)
        << c.what << ": " << r.output;
  }
  EXPECT_EQ(fs::status(dir / "pipe").type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace sg
