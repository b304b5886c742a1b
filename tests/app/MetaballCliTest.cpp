// Runs the built metaball tool (it sits next to this test executable) as a user would.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sg {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class MetaballCli : public testing::Test {
 protected:
  void SetUp() override {
    _folder = fs::temp_directory_path() /
              ("sg_metaball_cli_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_folder);
    fs::create_directories(_folder);
  }
  void TearDown() override { fs::remove_all(_folder); }

  fs::path Path(const std::string& name) const { return _folder / name; }
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name)) << text;
    return Path(name);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  /// Runs the tool with args (each quoted for the shell), capturing both streams.
  RunResult Run(const std::vector<std::string>& args) const {
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "metaball";
    std::string command = "'" + tool.string() + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >'" + Path("stdout.txt").string() + "' 2>'" + Path("stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Read(Path("stdout.txt"));
    r.err = Read(Path("stderr.txt"));
    fs::remove(Path("stdout.txt"));
    fs::remove(Path("stderr.txt"));
    return r;
  }

  fs::path _folder;
};

TEST_F(MetaballCli, EverySubcommandHasHelp) {
  for (const char* command : {"build", "sculpt", "cases", "render"}) {
    const RunResult r = Run({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.out.find("Usage:"), std::string::npos) << command << ": " << r.out;
    EXPECT_NE(r.out.find(command), std::string::npos) << command;
  }
  const RunResult top = Run({"--help"});
  EXPECT_EQ(top.status, 0);
  for (const char* command : {"build", "sculpt", "cases", "render"}) EXPECT_NE(top.out.find(command), std::string::npos);
}

// Every case's triangles lie exactly on the cube edges whose two corners differ (inside and
// outside), and every such edge carries a vertex of the case.
TEST_F(MetaballCli, CasesCutExactlyTheEdgesThatChangeSides) {
  const RunResult r = Run({"cases"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json table = nlohmann::json::parse(r.out);
  ASSERT_EQ(table["cases"].size(), 256u);
  for (int c = 0; c < 256; ++c) {
    const nlohmann::json& entry = table["cases"][static_cast<size_t>(c)];
    ASSERT_EQ(entry["case"].get<int>(), c);
    const auto segments = entry["segments"].get<std::vector<int>>();
    EXPECT_EQ(segments.size() % 3, 0u) << c;
    bool used[12] = {};
    for (int s : segments) {
      ASSERT_TRUE(s >= 0 && s < 12) << c;
      used[s] = true;
    }
    for (int s = 0; s < 12; ++s) {
      // Segment 4a + o1 + 2 o2: along axis a, offset o1 on axis a + 1 and o2 on axis a + 2.
      const int a = s / 4, o1 = s % 2, o2 = (s / 2) % 2;
      int p[3] = {0, 0, 0};
      p[(a + 1) % 3] = o1;
      p[(a + 2) % 3] = o2;
      const int start = p[0] + 2 * p[1] + 4 * p[2];
      const int end = start + (1 << a);
      const bool crosses = ((c >> start) & 1) != ((c >> end) & 1);
      EXPECT_EQ(used[s], crosses) << "case " << c << " segment " << s;
    }
  }
}

TEST_F(MetaballCli, ErrorsGiveOneClearLineAndNoOutputFile) {
  const std::string good = R"({"cells":[{"position":[0,0,0],"radius":1}]})";
  const struct {
    const char* what;
    const char* input;  // text of in.json, or null for none
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"no subcommand", nullptr, {}, "metaball: A subcommand is required"},
      {"unknown option", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--grd", "1"}, "metaball: The following argument"},
      {"missing output", good.c_str(), {"build", "IN"}, "--output is required"},
      {"missing input", nullptr, {"build", "IN", "-o", "OUT.obj"}, "in.json: cannot open"},
      {"malformed input", R"({"cells":[{"position":[0,0,0],)", {"build", "IN", "-o", "OUT.obj"}, "in.json: not valid JSON"},
      {"negative radius", R"({"cells":[{"position":[0,0,0],"radius":1},{"position":[1,0,0],"radius":-2}]})",
       {"build", "IN", "-o", "OUT.obj"}, "in.json: cells[1]: radius is negative (-2)"},
      {"infinite position", R"({"cells":[{"position":[0,1e39,0],"radius":1}]})", {"build", "IN", "-o", "OUT.json"},
       "in.json: cells[0]: position has a value that is not a finite number"},
      {"parent after child", R"({"cells":[{"position":[0,0,0],"radius":1,"parent":1},{"position":[1,0,0],"radius":1}]})",
       {"build", "IN", "-o", "OUT.glb", "--skin"}, "in.json: cells[0]: parent 1 is not an earlier cell"},
      {"unknown output format", good.c_str(), {"build", "IN", "-o", "OUT.stl"}, "out.stl: unknown output format"},
      {"bad bounds", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--fixed-bounds", "0,0,0,1,1"},
       "--fixed-bounds needs 6 numbers separated by commas"},
      {"nan bounds", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--fixed-bounds", "0,0,0,1,nan,1"},
       "--fixed-bounds needs 6 numbers"},
      {"grid and auto", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--grid", "0.1", "--auto", "0.5"}, "excludes"},
      {"zero grid", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--grid", "0"}, "--grid must be positive"},
      {"zero repeat", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--repeat", "0"}, "--repeat"},
      {"positions without radius", "(0, 0, 0)", {"build", "IN.txt", "-o", "OUT.obj"}, "a positions text needs --radius"},
      {"malformed strokes", R"({"strokes":[{"shape":"cone"}]})", {"sculpt", "IN", "-o", "OUT.obj"},
       "in.json: strokes[0]: shape is \"cone\""},
      {"sculpt grid too fine", R"({"surface":{"gridSize":0.001},"strokes":[]})", {"sculpt", "IN", "-o", "OUT.obj"},
       "more than 1000000"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      if (a == "IN") args.push_back(Path("in.json").string());
      else if (a == "IN.txt") args.push_back(Path("in.txt").string());
      else if (a.rfind("OUT", 0) == 0) args.push_back(Path("out" + a.substr(3)).string());
      else args.push_back(a);
    }
    if (c.input != nullptr) {
      Write("in.json", c.input);
      Write("in.txt", c.input);
    }
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": one line: " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.what;
    for (const auto& entry : fs::directory_iterator(_folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "in.json" || name == "in.txt") << c.what << ": left " << name;
    }
    fs::remove(Path("in.json"));
    fs::remove(Path("in.txt"));
  }
}

}  // namespace
}  // namespace sg
