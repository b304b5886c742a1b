// Every file the programs write, written where the write fails: a full device, or a file
// size limit that stops the write part-way (the way a full disk does). Each run must end
// with one error line naming the file and exit 1, keep the file that was there and leave
// no temporary file behind; a device given as an output is refused, never replaced.
#include "support/FileBytes.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace sg {
namespace {

namespace fs = std::filesystem;

// Lines of a run's output that mention text.
long LinesWith(const std::string& output, const std::string& text) {
  std::istringstream in(output);
  long n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// Runs bin/<program> with a file size limit of one 1 KiB block; SIGXFSZ is ignored so that
// the write that crosses the limit fails with EFBIG instead of killing the program.
test::ProgramResult RunLimited(const std::string& program, const std::string& args) {
  return test::RunShell("trap '' XFSZ; ulimit -f 1; exec '" + (test::BinDir() / program).string() + "' " + args);
}

TEST(FailedWrites, EveryOutputReportsTheFailureAndKeepsTheOldFile) {
  const test::TempDir dir;
  std::ofstream(dir / "cells.json") << R"({"cells":[{"position":[0,0,0],"radius":1}]})";
  const std::string cells = "'" + (dir / "cells.json").string() + "' ";
  // The settings stay in the test's folder, never the user's.
  const std::string settings = "--settings-dir '" + (dir / "settings").string() + "' ";
  const std::string run = settings + "--headless --scene RenderTest --frames 2 --size 96x64 ";
  const struct {
    const char* what;
    const char* program;
    std::string args;  // OUT stands for the output path
    bool limited;      // true: the size limit fails the write; false: OUT is /dev/full
    const char* message;
  } cases[] = {
      {"picture to a full device", "metaball", "render " + cells + "-o OUT --size 96x64", false,
       "/dev/full: not a regular file"},
      {"picture cut short", "metaball", "render " + cells + "-o OUT --size 96x64", true, "File too large"},
      {"mesh cut short", "metaball", "build " + cells + "-o OUT", true, "File too large"},
      {"screenshot to a full device", "slimegate", run + "--screenshot OUT", false, "/dev/full: not a regular file"},
      {"screenshot cut short", "slimegate", run + "--screenshot OUT", true, "File too large"},
      {"scene to a full device", "slimegate", run + "--save-scene OUT", false, "/dev/full: not a regular file"},
      {"scene cut short", "slimegate", run + "--save-scene OUT", true, "File too large"},
      {"trace to a device", "slimegate", settings + "--headless --frames 3 --trace OUT", false,
       "/dev/full: cannot write the trace: is not a regular file"},
  };
  for (const auto& c : cases) {
    const fs::path out = dir / (std::string("out.") + (c.args.find("build") == 0 ? "obj" : "png"));
    std::ofstream(out) << "old";
    const std::string target = c.limited ? out.string() : "/dev/full";
    std::string args = c.args;
    args.replace(args.find("OUT"), 3, "'" + target + "'");
    const test::ProgramResult r = c.limited ? RunLimited(c.program, args) : test::RunProgram(c.program, args);
    EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
    EXPECT_EQ(LinesWith(r.output, target + ": "), 1) << c.what << ": one line naming the file: " << r.output;
    EXPECT_EQ(test::FileBytes(out), "old") << c.what;
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << c.what << ": the device must stay a device";
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
          << c.what << ": left " << entry.path().filename();
  }
}

// The trace is written line by line as the run goes (a killed run keeps its frames), so a write
// that fails midway is reported at the end, once.
TEST(FailedWrites, ATraceCutShortIsReportedOnceAtTheEnd) {
  const test::TempDir dir;
  const fs::path trace = dir / "t.jsonl";
  const test::ProgramResult r =
      RunLimited("slimegate", "--settings-dir '" + (dir / "settings").string() + "' --headless --frames 40 --trace '" +
                                  trace.string() + "'");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_EQ(LinesWith(r.output, trace.string() + ": cannot write the trace: File too large"), 1) << r.output;
}

TEST(FailedWrites, ScreenshotsEveryFewFramesReportEachFailedFrame) {
  const test::TempDir dir;
  const test::ProgramResult r =
      RunLimited("slimegate", "--settings-dir '" + (dir / "settings").string() + "' --headless --scene RenderTest --frames 2 --size 96x64 --screenshot-every 1 '" +
                                  (dir / "frames").string() + "'");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("frame_000001.png: cannot write the output file: File too large"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("frame_000002.png: cannot write the output file: File too large"), std::string::npos)
      << r.output;
  EXPECT_TRUE(fs::is_empty(dir / "frames")) << "no empty or partial frame is left";
}

TEST(FailedWrites, AnOutputLinkIsWrittenThroughToItsTarget) {
  const test::TempDir dir;
  std::ofstream(dir / "cells.json") << R"({"cells":[{"position":[0,0,0],"radius":1}]})";
  fs::create_directories(dir / "real");
  fs::create_symlink("real/mesh.obj", dir / "mesh.obj");
  const test::ProgramResult r = test::RunProgram(
      "metaball", "build '" + (dir / "cells.json").string() + "' -o '" + (dir / "mesh.obj").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(fs::is_symlink(dir / "mesh.obj"));
  EXPECT_NE(test::FileBytes(dir / "real" / "mesh.obj").find("\nf "), std::string::npos);
}

}  // namespace
}  // namespace sg
