// Runs the built slimegate program on the project's assets: the build list, the round trip of
// every scene, the sample scene saved and reloaded, editor command errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/io/BuildListFile.h"
#include "support/ResultChecks.h"
#include "support/TempAssets.h"

namespace sg {
namespace {

// Compiled in from the source tree, so the tests don't depend on the working directory. The tests
// read and copy from here; what they write goes into a TempAssets folder.
const std::filesystem::path kAssets = std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets";

// Inside this namespace the plain name Result means this struct and hides the sg::Result template.
struct Result {
  // Stays -1 when the pipe can't be opened, so a run that didn't start can't pass for exit status
  // 0.
  int exitCode = -1;
  std::string output;  ///< standard output and error
};

// Runs the program (built beside this test) with arguments, in an environment prefix.
Result RunSlimegate(const std::string& args, const std::string& env = "") {
  // The link /proc/self/exe leads to the running test binary, so slimegate has to be in the same
  // directory as that binary.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "slimegate";
  // The shell parses this line: env is a VAR='value' assignment that holds for this one command,
  // and args is inserted as it is, so callers quote their own paths. The final 2>&1 merges the
  // error stream into the text read below.
  const std::string command = env + " '" + exe.string() + "' " + args + " 2>&1";
  Result r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  // Reading goes on until fread returns 0, before pclose waits, so a program with much output
  // can't block on a full pipe.
  std::array<char, 4096> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) r.output.append(buffer.data(), n);
  // pclose returns a wait status, not an exit code: on Linux, exit code 2 arrives as 512 and
  // WEXITSTATUS turns it back into 2. A status that isn't a normal exit becomes -1.
  const int status = ::pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A file that can't be opened gives an empty string and no error, so callers need a check of their
// own on the content.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A list that doesn't parse is recorded as a test failure and returned empty, so the calling test
// still runs to its end.
std::vector<BuildListFile::Entry> BuildList() {
  // The sg:: is needed to reach the template past the local struct of the same name.
  const sg::Result<std::vector<BuildListFile::Entry>> entries =
      BuildListFile::Parse(ReadFile(kAssets / "build-list.json"));
  EXPECT_TRUE(test::Succeeded(entries));
  return entries.IsValid() ? entries.Get() : std::vector<BuildListFile::Entry>{};
}

TEST(SceneFiles, ListScenesPrintsTheBuildList) {
  std::string expected;
  int index = 0;
  for (const auto& e : BuildList()) expected += std::to_string(index++) + "\t" + e.name + "\n";
  const Result r = RunSlimegate("--list-scenes");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The whole text must match, so even one extra line on the error stream fails the test.
  EXPECT_EQ(r.output, expected);
}

TEST(SceneFiles, EverySceneFileIsListedAndRoundTrips) {
  // Entries are paths relative to the asset folder, so the loop puts "scenes/" before the bare
  // file name to compare them.
  std::set<std::string> listed;
  for (const auto& e : BuildList()) listed.insert(e.file);
  for (const auto& f : std::filesystem::directory_iterator(kAssets / "scenes"))
    EXPECT_TRUE(listed.count("scenes/" + f.path().filename().string()))
        << f.path().filename() << " is not in the build list";
  const Result r = RunSlimegate("--check-scenes");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}

TEST(SceneFiles, SampleRunsHeadlessSavesAndReloadsIdentically) {
  test::TempAssets saved;
  const Result first =
      RunSlimegate("--scene Sample --headless --frames 3 --save-scene '" + (saved.root / "a.json").string() + "'");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  // The saved file, as the only scene of another asset folder (with the same templates).
  std::filesystem::copy(kAssets / "templates", saved.root / "templates");
  // a.json lies directly in the temporary root, so its entry has no "scenes/" prefix. The second
  // run gives no --scene and relies on this being the one scene listed.
  saved.Write("build-list.json", R"({"scenes": [{"index": 0, "name": "Saved", "file": "a.json"}]})");
  const Result second = RunSlimegate("--headless --frames 3 --save-scene '" + (saved.root / "b.json").string() + "'",
                                     "SLIMEGATE_ASSETS='" + saved.root.string() + "'");
  ASSERT_EQ(second.exitCode, 0) << second.output;
  // The second run adds three more frames before saving, so running the scene must not alter what
  // gets saved.
  EXPECT_EQ(ReadFile(saved.root / "b.json"), ReadFile(saved.root / "a.json"));
  // This also backs up the comparison above, since two unreadable files would both read as empty
  // and compare equal.
  EXPECT_NE(ReadFile(saved.root / "a.json").find("\"Goal Beacon\""), std::string::npos);
}

TEST(SceneFiles, FailuresExitNonZeroWithOneClearLine) {
  test::TempAssets broken;
  broken.Write("build-list.json", R"({"scenes": [{"index": 0, "name": "Broken", "file": "scenes/Broken.json"}]})");
  broken.Write("scenes/Broken.json", R"({"objects": [{"id": 1, "name": "A", "components": [{"type": "Nope"}]}]})");
  struct Case {
    const char* args;
    // Empty means the run uses the program's default assets; otherwise it points SLIMEGATE_ASSETS
    // at a folder under the temporary root.
    std::string env;
    const char* output;
  };
  // The last case names a folder "none" that isn't created, so the build list itself is what can't
  // be read.
  const Case cases[] = {
      {"--scene Sample --headless --command Ghost/Draw", "",
       "editor command \"Ghost/Draw\": no object named \"Ghost\" in the scene"},
      {"--scene Sample --headless --command Start/Draw", "",
       "editor command \"Start/Draw\": object \"Start\" offers no command \"Draw\" (it offers none)"},
      {"--scene Sample --headless --frames 0 --command Start/Draw", "", "--command runs after the first frame"},
      {"--scene Nowhere --headless", "", "Scene \"Nowhere\" couldn't be loaded because it has not been added"},
      {"--headless", "SLIMEGATE_ASSETS='" + broken.root.string() + "'",
       "scenes/Broken.json: object 1 \"A\": unknown component type \"Nope\""},
      {"--check-scenes", "SLIMEGATE_ASSETS='" + broken.root.string() + "'", "FAILED Broken: scenes/Broken.json"},
      {"--list-scenes", "SLIMEGATE_ASSETS='" + (broken.root / "none").string() + "'",
       "build-list.json: cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = RunSlimegate(c.args, c.env);
    // A crash or a failed start is non-zero too, so the text check after this one is what ties the
    // failure to its expected cause.
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
  }
}

}  // namespace
}  // namespace sg
