// Runs the built metaball tool (it sits next to this test executable) as a user would.
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Rotation.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/cells/MetaballCellCluster.h"
#include "metaball/cells/SkinnedMetaballCell.h"
#include "metaball/io/GltfValidation.h"
#include "metaball/model/IncrementalModeling.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sg {
namespace {

namespace fs = std::filesystem;

// What one run of the tool left behind. The status stays -1 unless the shell ended normally, so a
// test that expects 0 or 1 fails on anything else.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Gives each test an empty folder of its own for inputs, outputs and captured streams. Tests write
// their input with Write, start the tool with Run and look at the result with Read or by listing
// the folder.
class MetaballCli : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test processes that run side by side out of
    // each other's folders.
    _folder = fs::temp_directory_path() /
              ("sg_metaball_cli_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by a killed run may already have this name.
    // Old files in it would upset the tests that check which files exist.
    fs::remove_all(_folder);
    fs::create_directories(_folder);
  }
  void TearDown() override { fs::remove_all(_folder); }

  fs::path Path(const std::string& name) const { return _folder / name; }
  // Replaces a file of the same name. The stream is a temporary that closes at the end of its
  // statement, so the text is on disk before the path is returned and the tool can be started on
  // it.
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name)) << text;
    return Path(name);
  }
  // A file that cannot be opened reads as an empty string, not as an error. Tests that compare two
  // outputs therefore check a minimum size as well, or two failed builds would count as equal.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  /// Runs the tool with args (each quoted for the shell), capturing both streams.
  RunResult Run(const std::vector<std::string>& args) const {
    // Found through the running executable and not the working directory, so the tests can be
    // started from any folder. This relies on Linux's /proc.
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "metaball";
    std::string command = "'" + tool.string() + "'";
    // Single quotes keep spaces, brackets and semicolons away from the shell, as in "(0, 0, 0);
    // (1, 2, 3, 4, 5)". An argument that itself holds a single quote would end the quoting early,
    // so none may be passed.
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >'" + Path("stdout.txt").string() + "' 2>'" + Path("stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    RunResult r;
    // The value from system() is a wait status and must be unpacked before it can be compared with
    // an exit code. If the tool cannot be started the shell itself exits, usually with 127, and
    // that number appears here.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Read(Path("stdout.txt"));
    r.err = Read(Path("stderr.txt"));
    // The captures lie in the test's folder and are gone before Run returns, so a test that lists
    // the folder sees just its own inputs and what the tool left there.
    fs::remove(Path("stdout.txt"));
    fs::remove(Path("stderr.txt"));
    return r;
  }

  fs::path _folder;
};

// Help must go to standard output with exit code 0, both for a subcommand and for the tool itself.
// The command's own name is looked for too, so that the general help shown in place of a
// subcommand's help does not pass unless it names that command.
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

// A body with a head and an arm, as a flat set or as a tree below the body.
const char* const kCells = R"({"cells":[
  {"position":[0,0,0],"radius":1.2,"color":[0.9,0.3,0.2],"tag":"Body"},
  {"position":[0,1.2,0],"radius":0.9,"density":1,"color":[0.2,0.8,0.3],"tag":"Head","parent":0},
  {"position":[0.9,0.3,0],"radius":0.6,"color":[0.2,0.3,0.9],"tag":"Arm","parent":0}]})";

// The same cells through the library, the way the tool's defaults call it.
std::shared_ptr<Mesh> LibraryMesh(bool skin) {
  // The scope is declared after the world and so ends before it. The mesh is held by a shared
  // pointer and outlives both, which lets the caller compare it after this function has returned.
  World world;
  World::Scope scope(world);
  Transform& root = world.CreateObject("BoneRoot").transform();
  // The same values as in kCells, to be changed together with it. The body sits at the origin, so
  // the head and the arm have the same coordinates whether they are read from the origin or from
  // their parent.
  const Vector3 positions[] = {{0, 0, 0}, {0, 1.2f, 0}, {0.9f, 0.3f, 0}};
  const float radii[] = {1.2f, 0.9f, 0.6f};
  const Vector3 colors[] = {{0.9f, 0.3f, 0.2f}, {0.2f, 0.8f, 0.3f}, {0.2f, 0.3f, 0.9f}};
  std::shared_ptr<Mesh> mesh;
  std::string message;
  if (skin) {
    auto body = SkinnedMetaballCell::Create();
    body->radius = radii[0];
    body->baseColor = colors[0];
    body->CalcRotation();
    // Starts at 1 because cell 0 is the root created above. Both children hang directly on it,
    // matching "parent":0 in kCells.
    for (int i = 1; i < 3; ++i) body->AddChild(positions[i], radii[i], 0.0f)->baseColor = colors[i];
    std::vector<Ref<Transform>> bones;
    // The test that uses this mesh gives the tool no grid or threshold option, so the numbers
    // passed here and in the CreateMesh call below have to agree with the tool's defaults.
    message = MetaballBuilder::Instance().CreateMeshWithSkeleton(*body, root, 0.15f, 0.2f, {1, 0, 0}, {0, 1, 0},
                                                                 {0, 0, 0}, mesh, bones);
  } else {
    MetaballCellCluster cluster;
    for (int i = 0; i < 3; ++i) cluster.AddCell(positions[i], 0.0f, radii[i], Color{colors[i].x, colors[i].y, colors[i].z, 1});
    message = MetaballBuilder::Instance().CreateMesh(cluster, root, 0.15f, 0.2f, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, mesh);
  }
  // The builder reports failure through its message, and an empty one means success. A failure is
  // recorded here but the mesh is still returned, so the caller checks the vertex count as well.
  EXPECT_EQ(message, "");
  return mesh;
}

// Builds the same cells through the tool and through the library, once plain and once skinned, and
// compares the two meshes. Triangles are compared index by index, so a different vertex order
// fails even where the shape is the same.
TEST_F(MetaballCli, BuildDumpsTheLibrarysMesh) {
  const fs::path cells = Write("cells.json", kCells);
  for (const bool skin : {false, true}) {
    std::vector<std::string> args = {"build", cells.string(), "-o", Path("mesh.json").string()};
    if (skin) args.push_back("--skin");
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json dump = nlohmann::json::parse(Read(Path("mesh.json")));
    const std::shared_ptr<Mesh> mesh = LibraryMesh(skin);
    // Without a lower bound two empty meshes would agree in everything that follows.
    ASSERT_GT(mesh->vertexCount(), 100) << skin;
    EXPECT_EQ(dump["vertices"].size(), mesh->vertices().size()) << skin;
    EXPECT_EQ(dump["colors"].size(), mesh->colors().size()) << skin;
    EXPECT_EQ(dump["boneWeights"].size(), mesh->boneWeights().size()) << skin;
    // One bind pose for each of the three cells, since each cell becomes a bone. The plain build
    // has none.
    EXPECT_EQ(dump["bindposes"].size(), skin ? 3u : 0u) << skin;
    EXPECT_EQ(dump["triangles"].get<std::vector<uint32_t>>(), mesh->triangles()) << skin;
    // Floats read back exactly.
    size_t same = 0;
    // Matches are counted and checked once after the loop, so a mesh that is wrong throughout
    // gives one failure and not one for every vertex. The comparison is exact on purpose: the dump
    // has to carry enough digits to give back the same float.
    for (size_t i = 0; i < mesh->vertices().size(); ++i) {
      const Vector3& v = mesh->vertices()[i];
      same += dump["vertices"][i][0].get<float>() == v.x && dump["vertices"][i][1].get<float>() == v.y &&
              dump["vertices"][i][2].get<float>() == v.z;
    }
    EXPECT_EQ(same, mesh->vertices().size()) << skin;
  }
}

TEST_F(MetaballCli, BuildOptionsReachTheMesh) {
  const fs::path cells = Write("cells.json", kCells);
  const fs::path positions = Write("cells.txt", "(0.000, 0.000, 0.000);(1.000, 0.000, 0.000)");
  // Expected counts for each set of options. The colour entry is a factor on the vertex count:
  // with 500 vertices, 0 asks for no colours and 1 asks for 500. The bind poses are an absolute
  // number, 2 for the skinned text with two positions.
  const struct {
    std::vector<std::string> args;
    size_t colors;  // 0: none, 1: one per vertex
    size_t bindposes;
  } cases[] = {
      {{cells.string(), "--no-color"}, 0, 0},
      {{cells.string(), "--auto", "0.05", "--threshold", "0.3"}, 1, 0},
      {{cells.string(), "--fixed-bounds", "0,0,0,2,2,2", "--reverse"}, 1, 0},
      {{cells.string(), "--uv-guide", "0,0,0,0,0,0,2,2"}, 1, 0},
      {{positions.string(), "--radius", "0.8"}, 1, 0},
      {{positions.string(), "--radius", "0.8", "--skin"}, 1, 2},
  };
  // The second argument serves as the label in failure messages, so a new case needs at least two
  // arguments.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"build", "-o", Path("mesh.json").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
    // Text that is not valid JSON, an empty file included, makes parse throw, which fails the
    // test.
    const nlohmann::json dump = nlohmann::json::parse(Read(Path("mesh.json")));
    EXPECT_GT(dump["vertices"].size(), 10u) << c.args[1];
    EXPECT_EQ(dump["colors"].size(), c.colors * dump["vertices"].size()) << c.args[1];
    EXPECT_EQ(dump["bindposes"].size(), c.bindposes) << c.args[1];
  }
}

// The thread count changes no byte of the written mesh; --max-cells lets a grid past the
// library's cell limit through for one build.
TEST_F(MetaballCli, ThreadsKeepTheMeshAndMaxCellsRaisesTheLimit) {
  const fs::path cells = Write("cells.json", kCells);
  // Runs one build at a fixed grid spacing and returns the whole file as text. The checks inside
  // are EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
  // return a string.
  const auto build = [&](const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = {"build", cells.string(), "-o", Path(name).string(), "--grid", "0.04"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return Read(Path(name));
  };
  const std::string serial = build("serial.json", {"--threads", "1"});
  // A failed build reads as an empty string, and three empty strings would be equal.
  ASSERT_GT(serial.size(), 1000u);
  EXPECT_EQ(build("two.json", {"--threads", "2"}), serial);
  // With no --threads option the tool picks the number itself, and the result must still be the
  // same text.
  EXPECT_EQ(build("all.json", {}), serial);

  const fs::path one = Write("one.json", R"({"cells":[{"position":[0,0,0],"radius":1}]})");
  // A sphere of radius 1 fills a box 2 wide, and 2 / 0.01 is 200 cells along each axis, so 200 *
  // 200 * 200 = 8000000 cells. That is over the library's limit of 1000000. The second run names
  // exactly 8000000 and passes, so the limit itself is still allowed.
  const RunResult refused = Run({"build", one.string(), "-o", Path("big.obj").string(), "--grid", "0.01"});
  EXPECT_EQ(refused.status, 1);
  const RunResult big = Run({"build", one.string(), "-o", Path("big.json").string(), "--grid", "0.01", "--max-cells",
                             "8000000", "--threads", "3"});
  ASSERT_EQ(big.status, 0) << big.err;
  EXPECT_GT(nlohmann::json::parse(Read(Path("big.json")))["vertices"].size(), 10000u);
}

// A build that reaches the vertex budget would have holes: the tool refuses it in one line and
// writes nothing, unless --allow-cut (then the cut mesh with a warning); --max-vertices raises it.
TEST_F(MetaballCli, ABuildThatReachesTheVertexBudgetFailsUnlessAllowed) {
  const fs::path cells = Write("cells.json", kCells);
  // The uncut mesh gives the vertex count from which the budgets below are worked out, so the
  // cases need no change when the mesh does. Its error stream must be empty, or the count could
  // come from a build that was itself cut.
  const std::string whole = [&] {
    const RunResult r = Run({"build", cells.string(), "-o", Path("whole.json").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return Read(Path("whole.json"));
  }();
  const size_t vertices = nlohmann::json::parse(whole)["vertices"].size();
  ASSERT_GT(vertices, 200u);
  const std::string budget = std::to_string(vertices);  // one more than the mesh can have
  // The budget counts as reached one vertex early: a budget of 200 leaves a cut mesh of 199. For a
  // whole mesh of V vertices a budget of V is therefore refused, while V + 2 builds it complete
  // and without a warning.
  const struct {
    std::vector<std::string> extra;
    int status;
    const char* err;  // part of the one line on standard error, "" for none
    size_t vertices;  // 0: no file
  } cases[] = {
      {{"--max-vertices", "200"}, 1, "raise it with --max-vertices N (or keep the cut mesh with --allow-cut)", 0},
      {{"--max-vertices", budget}, 1, "needs more than", 0},
      {{"--max-vertices", budget, "--skin"}, 1, "needs more than", 0},
      {{"--max-vertices", "200", "--allow-cut"}, 0, "warning: the surface reached the vertex budget of 200", 199},
      {{"--max-vertices", std::to_string(vertices + 2)}, 0, "", vertices},
      {{"--max-vertices", "1"}, 1, "--max-vertices must be from 2", 0},
  };
  for (const auto& c : cases) {
    const fs::path out = Path("mesh.json");
    std::vector<std::string> args = {"build", cells.string(), "-o", out.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = Run(args);
    const std::string label = c.extra[1] + (c.extra.size() > 2 ? " " + c.extra[2] : "");
    EXPECT_EQ(r.status, c.status) << label << ": " << r.err;
    // An empty expectation means that nothing at all may be printed. It needs its own branch
    // because searching for an empty string succeeds in any text.
    if (*c.err == 0) {
      EXPECT_EQ(r.err, "") << label;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << label << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << label << ": " << r.err;
    }
    // A refused build must not leave a file, while a cut one that was allowed must.
    EXPECT_EQ(fs::exists(out), c.vertices > 0) << label;
    if (c.vertices > 0) {
      EXPECT_EQ(nlohmann::json::parse(Read(out))["vertices"].size(), c.vertices) << label;
    }
    // The cases share one output path. A file left by a successful case would make the next
    // refused one look as if it had written something. Removing a file that is not there is no
    // error.
    fs::remove(out);
  }
}

// Cells whose field never reaches the threshold give a valid empty file in every format and
// one warning line.
TEST_F(MetaballCli, AnEmptySurfaceWritesAValidFileAndOneWarning) {
  // The density of 0.01 is what keeps the field under the default threshold; the radius is an
  // ordinary one.
  const fs::path cells = Write("faint.json", R"({"cells":[{"position":[0,0,0],"radius":1,"density":0.01}]})");
  for (const char* ext : {".obj", ".ply", ".glb", ".gltf", ".json"}) {
    for (const bool skin : {false, true}) {
      const fs::path out = Path(std::string("empty") + ext);
      std::vector<std::string> args = {"build", cells.string(), "-o", out.string()};
      if (skin) args.push_back("--skin");
      const RunResult r = Run(args);
      ASSERT_EQ(r.status, 0) << ext << ": " << r.err;
      // rfind with position 0 can match only at the start of the text, so this asks for a line
      // that begins with the warning. The newline count below then rules out a second line.
      EXPECT_EQ(r.err.rfind("metaball build: warning: the surface is empty", 0), 0u) << ext << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << ext << ": " << r.err;
      ASSERT_TRUE(fs::exists(out)) << ext;
      std::string skip;
      // The prefix ".gl" picks both .glb and .gltf; the other formats have no validator here.
      // Where the validator gives no result its two checks are left out, and the remaining checks
      // still count for the format.
      const auto result = std::string(ext).starts_with(".gl") ? test::ValidateGltf(out, skip) : std::nullopt;
      if (result) {
        EXPECT_EQ(result->status, 0) << ext << ": " << result->report;
        EXPECT_NE(result->report.find("errors 0"), std::string::npos) << ext << ": " << result->report;
      }
    }
  }
  // An empty stroke list is valid input for sculpt and takes the same path: exit code 0, a file,
  // and a warning that names the subcommand that was run.
  const fs::path strokes =
      Write("nothing.json", R"({"surface":{"center":[0,0,0],"size":[2,2,2],"gridSize":0.2},"strokes":[]})");
  const RunResult r = Run({"sculpt", strokes.string(), "-o", Path("nothing.glb").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.rfind("metaball sculpt: warning: the surface is empty", 0), 0u) << r.err;
}

// Texture coordinates are always written; the guide of the default projection changes no
// byte, any other guide changes them.
TEST_F(MetaballCli, TheDefaultUvGuideGivesTheSameBytesAsNone) {
  const fs::path cells = Write("cells.json", kCells);
  // Returns the bytes of one build. Builds under the same name overwrite each other, which is fine
  // because the text to compare with is kept in memory.
  const auto build = [&](const char* name, std::vector<std::string> extra) {
    std::vector<std::string> args = {"build", cells.string(), "-o", Path(name).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return Read(Path(name));
  };
  for (const char* name : {"a.ply", "a.obj", "a.glb", "a.json"}) {
    const std::string none = build(name, {});
    ASSERT_GT(none.size(), 1000u);
    EXPECT_EQ(build(name, {"--uv-guide", "0,0,0,0,0,0,1,1"}), none) << name;
    // Negative zero equals zero in a comparison but has another sign bit and prints as -0, so it
    // could show up in the written bytes. The output must not let the two be told apart.
    EXPECT_EQ(build(name, {"--uv-guide", "-0,-0,-0,-0,-0,-0,1,1"}), none) << name;
    // One number differs from the default in each of the last two guides, the sixth here and the
    // first in the next. This shows that the option does reach the file and that the equalities
    // above are not due to an ignored guide.
    EXPECT_NE(build(name, {"--uv-guide", "0,0,0,0,0,90,1,1"}), none) << name;
    EXPECT_NE(build(name, {"--uv-guide", "0.5,0,0,0,0,0,1,1"}), none) << name;
  }
}

TEST_F(MetaballCli, SkinnedGlbPassesTheValidatorAndRepeatReportsTiming) {
  const fs::path cells = Write("cells.json", kCells);
  const RunResult r = Run({"build", cells.string(), "-o", Path("blob.glb").string(), "--skin", "--repeat", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  // Starting values that no timing line can print. sscanf returns how many numbers it filled in,
  // so 3 means that the text up to the run count had the expected form.
  double median = -1, least = -1;
  int runs = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "build ms: median %lf min %lf (%d runs)", &median, &least, &runs), 3) << r.out;
  EXPECT_EQ(runs, 3);
  EXPECT_LE(least, median);
  std::string skip;
  const auto result = test::ValidateGltf(Path("blob.glb"), skip);
  // Comes after the timing checks, so those are still made on a machine where the validator cannot
  // run. In that case the test is reported as skipped, with the reason.
  if (!result) GTEST_SKIP() << skip;
  EXPECT_EQ(result->status, 0) << result->report;
  EXPECT_NE(result->report.find("errors 0 warnings 0"), std::string::npos) << result->report;
}

// Sculpting through the tool gives the mesh of the same strokes drawn in a scene.
TEST_F(MetaballCli, SculptDumpsTheSurfacesMesh) {
  // Three strokes that leave out different fields, so the defaults are compared as well. The first
  // sphere has no position and no fadeRadius, which corresponds to a brush at the origin and 0.2
  // in the calls below. The box sets its own 0.1, and "subtract" corresponds to a strength of -1
  // in place of 1.
  const fs::path strokes = Write("strokes.json", R"({"surface":{"size":[4,4,4],"gridSize":0.25,"threshold":0.5},
    "strokes":[{"shape":"sphere","radius":1.2},
               {"shape":"box","position":[1,0,0],"rotation":[0,0,30],"extents":[0.8,0.4,0.4],"fadeRadius":0.1},
               {"shape":"sphere","position":[0,1,0],"radius":0.6,"subtract":true}]})");
  const RunResult r = Run({"sculpt", strokes.string(), "-o", Path("surface.json").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json dump = nlohmann::json::parse(Read(Path("surface.json")));

  World world;
  World::Scope scope(world);
  SceneObject& o = world.CreateObject("Surface");
  IncrementalModeling& m = o.AddComponent<IncrementalModeling>();
  m.meshFilter = &o.AddComponent<MeshFilter>();
  m.fixedBounds = Bounds(Vector3(0.0f), Vector3(4.0f));
  m.gridSize = 0.25f;
  m.powerThreshold = 0.5f;
  // One brush serves for all three strokes and is moved between them. Each Add call has to come
  // right after its own placement, in the order of the strokes in the file.
  Transform& brush = world.CreateObject("Brush").transform();
  m.CreateMesh();
  m.AddSphere(brush, 1.2f, 1.0f, 0.2f);
  brush.localPosition({1, 0, 0});
  brush.localRotation(Rot::Euler(0, 0, 30));
  m.AddBox(brush, {0.8f, 0.4f, 0.4f}, 1.0f, 0.1f);
  brush.localPosition({0, 1, 0});
  // Takes off the 30 degrees of the box, since the third stroke in the file has no rotation.
  brush.localRotation(Quaternion(1, 0, 0, 0));
  m.AddSphere(brush, 0.6f, -1.0f, 0.2f);
  const MeshPtr mesh = m.Mesh();
  ASSERT_GT(mesh->vertexCount(), 100);
  EXPECT_EQ(dump["vertices"].size(), mesh->vertices().size());
  EXPECT_EQ(dump["triangles"].get<std::vector<uint32_t>>(), mesh->triangles());
}

// The preview frames the mesh: its middle shows the mesh's own (lit) colour, from a cells file
// and from a mesh dump alike.
TEST_F(MetaballCli, PreviewShowsTheMeshColourAtItsCentre) {
  // The cell lies away from the origin, so a preview that looked at the origin and not at the mesh
  // would miss it. Pure red makes the colour checks below simple.
  const fs::path cells = Write("red.json", R"({"cells":[{"position":[3,1,2],"radius":1,"color":[1,0,0]}]})");
  // Writes the mesh dump that is the second input of the loop, so it has to run first.
  ASSERT_EQ(Run({"build", cells.string(), "-o", Path("red_mesh.json").string()}).status, 0);
  for (const char* input : {"red.json", "red_mesh.json"}) {
    const RunResult r = Run({"render", Path(input).string(), "-o", Path("preview.png").string(), "--size", "96x64"});
    ASSERT_EQ(r.status, 0) << input << ": " << r.err;
    int w = 0, h = 0, channels = 0;
    // The last argument asks for three bytes per pixel whatever the file holds, and the index
    // below depends on that. The buffer belongs to the caller and is given back with
    // stbi_image_free.
    unsigned char* pixels = stbi_load(Path("preview.png").c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << input;
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    // Rows follow one another without padding. For 96x64 the middle is row 32, column 48: (32 * 96
    // + 48) * 3 = byte 9360, the red value of that pixel.
    const unsigned char* centre = pixels + (static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 3;
    // The bounds are loose because the light changes the shade. Strong red with little green and
    // blue still rules out a grey or white pixel.
    EXPECT_GT(centre[0], 120) << input;
    EXPECT_LT(centre[1], 40) << input;
    EXPECT_LT(centre[2], 40) << input;
    const unsigned char* corner = pixels;  // background, not the mesh
    EXPECT_LT(corner[0], 80) << input;
    stbi_image_free(pixels);
    // Otherwise the second input could be judged by the picture of the first.
    fs::remove(Path("preview.png"));
  }
}

// Every case's triangles lie exactly on the cube edges whose two corners differ (inside and
// outside), and every such edge carries a vertex of the case.
TEST_F(MetaballCli, CasesCutExactlyTheEdgesThatChangeSides) {
  const RunResult r = Run({"cases"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json table = nlohmann::json::parse(r.out);
  ASSERT_EQ(table["cases"].size(), 256u);
  // The eight bits of the case number say which corners of the cube are on one side: bit n belongs
  // to corner n. The 256 entries must be in order, as the number is also the index.
  for (int c = 0; c < 256; ++c) {
    const nlohmann::json& entry = table["cases"][static_cast<size_t>(c)];
    ASSERT_EQ(entry["case"].get<int>(), c);
    // A flat list of cube edges, three for each triangle, so its length has to be a multiple of 3.
    // An edge may occur several times, which is why only its use is noted.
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
      // Corners are numbered x + 2y + 4z. The coordinate along the edge's own axis stays 0, so
      // start is the near end and adding 1 << a gives the far one. Segment 5 has a = 1, o1 = 1, o2
      // = 0, which sets z to 1: it runs from corner 4 to corner 6. Case 16 has just bit 4 set and
      // crosses it; case 80 has bits 4 and 6 set and does not.
      int p[3] = {0, 0, 0};
      p[(a + 1) % 3] = o1;
      p[(a + 2) % 3] = o2;
      const int start = p[0] + 2 * p[1] + 4 * p[2];
      const int end = start + (1 << a);
      const bool crosses = ((c >> start) & 1) != ((c >> end) & 1);
      // Equality checks both directions: no triangle may use an uncut edge, and no cut edge may be
      // missing. For cases 0 and 255 all corners agree, so their lists must be empty.
      EXPECT_EQ(used[s], crosses) << "case " << c << " segment " << s;
    }
  }
}

TEST_F(MetaballCli, ErrorsGiveOneClearLineAndNoOutputFile) {
  // Kept in a named string because the table stores bare pointers into it, which must stay valid
  // until the loop has ended.
  const std::string good = R"({"cells":[{"position":[0,0,0],"radius":1}]})";
  // One wrong input or option per case. Some values are chosen for the limits of float: 1e39 is a
  // valid JSON number but above the largest float, about 3.4e38, so it turns infinite. A scale of
  // 1e-20 is not zero, yet its product over three axes is 1e-60, too small for a float. In the
  // line break case the expected text shows the break as \n and the invalid byte as the
  // replacement character, so the message stays on one line.
  const struct {
    const char* what;
    const char* input;  // text of in.json, or null for none
    // IN, IN.txt and names that begin with OUT are replaced by paths in the test's folder before
    // the run; other arguments are passed as written.
    std::vector<std::string> args;
    // A part of the expected error line. Paths appear in it by their file name, because the folder
    // differs from run to run.
    const char* message;
  } cases[] = {
      {"no subcommand", nullptr, {}, "metaball: A subcommand is required"},
      {"unknown option",
       good.c_str(),
       {"build", "IN", "-o", "OUT.obj", "--grd", "1"},
       "metaball: The following argument"},
      {"missing output", good.c_str(), {"build", "IN"}, "--output is required"},
      {"missing input", nullptr, {"build", "IN", "-o", "OUT.obj"}, "in.json: cannot open"},
      {"malformed input",
       R"({"cells":[{"position":[0,0,0],)",
       {"build", "IN", "-o", "OUT.obj"},
       "in.json: not valid JSON"},
      {"negative radius",
       R"({"cells":[{"position":[0,0,0],"radius":1},{"position":[1,0,0],"radius":-2}]})",
       {"build", "IN", "-o", "OUT.obj"},
       "in.json: cells[1]: radius is negative (-2)"},
      {"infinite position",
       R"({"cells":[{"position":[0,1e39,0],"radius":1}]})",
       {"build", "IN", "-o", "OUT.json"},
       "in.json: cells[0]: position has a value that is not a finite number"},
      {"parent after child",
       R"({"cells":[{"position":[0,0,0],"radius":1,"parent":1},{"position":[1,0,0],"radius":1}]})",
       {"build", "IN", "-o", "OUT.glb", "--skin"},
       "in.json: cells[0]: parent 1 is not an earlier cell"},
      {"unknown output format", good.c_str(), {"build", "IN", "-o", "OUT.stl"}, "out.stl: unknown output format"},
      {"bad bounds",
       good.c_str(),
       {"build", "IN", "-o", "OUT.obj", "--fixed-bounds", "0,0,0,1,1"},
       "--fixed-bounds needs 6 numbers separated by commas"},
      {"nan bounds",
       good.c_str(),
       {"build", "IN", "-o", "OUT.obj", "--fixed-bounds", "0,0,0,1,nan,1"},
       "--fixed-bounds needs 6 numbers"},
      {"grid and auto", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--grid", "0.1", "--auto", "0.5"}, "excludes"},
      {"zero grid", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--grid", "0"}, "--grid must be positive"},
      {"huge grid",
       good.c_str(),
       {"build", "IN", "-o", "OUT.obj", "--grid", "1e30"},
       "--grid must be positive and at most"},
      {"quality above 1",
       good.c_str(),
       {"build", "IN", "-o", "OUT.obj", "--auto", "1.5"},
       "--auto must be a quality from"},
      {"quality 0", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--auto", "0"}, "--auto must be a quality from"},
      {"strokes spacing 1e-20",
       R"({"surface":{"gridSize":1e-20},"strokes":[]})",
       {"sculpt", "IN", "-o", "OUT.obj"},
       "in.json: surface: gridSize 1e-20 makes a grid of"},
      {"strokes box 1e20 long",
       R"({"surface":{"size":[1e20,1,1]},"strokes":[]})",
       {"sculpt", "IN", "-o", "OUT.obj"},
       "more than 1000000"},
      {"zero repeat", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--repeat", "0"}, "--repeat"},
      {"repeat beyond the bound",
       good.c_str(),
       {"build", "IN", "-o", "OUT.obj", "--repeat", "300000000"},
       "--repeat: Value 300000000 not in range 1 to 10000"},
      {"sculpt repeat beyond the bound",
       R"({"strokes":[]})",
       {"sculpt", "IN", "-o", "OUT.obj", "--repeat", "10001"},
       "not in range 1 to 10000"},
      {"endless input",
       nullptr,
       {"build", "/dev/zero", "-o", "OUT.obj", "--radius", "1"},
       "/dev/zero: is not a regular file (a device, a pipe or a socket)"},
      {"zero cell limit", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--max-cells", "0"}, "--max-cells"},
      {"negative threads", good.c_str(), {"--threads", "-2", "build", "IN", "-o", "OUT.obj"}, "--threads"},
      {"positions without radius",
       "(0, 0, 0)",
       {"build", "IN.txt", "-o", "OUT.obj"},
       "a positions text needs --radius"},
      {"positions: NaN",
       "(nan, 0, 0)",
       {"build", "IN.txt", "-o", "OUT.obj", "--radius", "1"},
       "in.txt: item 0: x is not a finite number (\"nan\")"},
      {"positions: a line break in a number",
       "(na\n\xd1, 0, 0)",
       {"build", "IN.txt", "-o", "OUT.obj", "--radius", "1"},
       "in.txt: item 0: x is not a finite number (\"na\\n\xef\xbf\xbd\")"},
      {"positions: five numbers",
       "(0, 0, 0); (1, 2, 3, 4, 5)",
       {"build", "IN.txt", "-o", "OUT.obj", "--radius", "1"},
       "in.txt: item 1: has 5 numbers, a position has 3"},
      {"positions: two in one item",
       "(0,0,0)(1,1,1)",
       {"build", "IN.txt", "-o", "OUT.obj", "--radius", "1"},
       "in.txt: item 0: has text after its \")\" (\"(1,1,1)\")"},
      {"positions: one number",
       "(1)",
       {"build", "IN.txt", "-o", "OUT.glb", "--radius", "1", "--skin"},
       "in.txt: item 0: has 1 number, a position has 3"},
      {"radius not a number",
       "(0, 0, 0)",
       {"build", "IN.txt", "-o", "OUT.obj", "--radius", "nan"},
       "--radius must be a finite number of 0 or more, not nan"},
      {"radius infinite", "(0, 0, 0)", {"build", "IN.txt", "-o", "OUT.obj", "--radius", "inf"}, "not inf"},
      {"radius negative", "(0, 0, 0)", {"build", "IN.txt", "-o", "OUT.obj", "--radius", "-1"}, "not -1"},
      {"infinite radius in a cells file",
       R"({"cells":[{"position":[0,0,0],"radius":1e39}]})",
       {"build", "IN", "-o", "OUT.obj"},
       "in.json: cells[0]: radius is not a finite number"},
      {"negative grid", good.c_str(), {"build", "IN", "-o", "OUT.obj", "--grid", "-0.1"}, "--grid must be positive"},
      {"grid one over the cell limit",
       good.c_str(),
       {"build", "IN", "-o", "OUT.obj", "--grid", "0.01", "--max-cells", "7999999"},
       "(8000000 > 7999999 )"},
      {"strokes spacing 0",
       R"({"surface":{"gridSize":0},"strokes":[]})",
       {"sculpt", "IN", "-o", "OUT.obj"},
       "in.json: surface: gridSize is not positive (0)"},
      {"strokes spacing negative",
       R"({"surface":{"gridSize":-0.1},"strokes":[]})",
       {"sculpt", "IN", "-o", "OUT.obj"},
       "gridSize is not positive (-0.1)"},
      {"stroke radius negative",
       R"({"strokes":[{"shape":"sphere","radius":-1}]})",
       {"sculpt", "IN", "-o", "OUT.obj"},
       "in.json: strokes[0]: radius is negative (-1)"},
      {"stroke position infinite",
       R"({"strokes":[{"shape":"sphere","position":[1e39,0,0]}]})",
       {"sculpt", "IN", "-o", "OUT.obj"},
       "in.json: strokes[0]: position has a value that is not a finite number"},
      {"stroke with a zero scale",
       R"({"strokes":[{"shape":"box","scale":[1,0,1]}]})",
       {"sculpt", "IN", "-o", "OUT.obj"},
       "in.json: strokes[0]: scale has a zero component"},
      {"stroke with a singular brush matrix",
       R"({"strokes":[{"shape":"sphere","scale":[1e-20,1e-20,1e-20]}]})",
       {"sculpt", "IN", "-o", "OUT.obj"},
       "in.json: strokes[0]: scale makes a brush matrix without a finite inverse"},
      {"malformed strokes",
       R"({"strokes":[{"shape":"cone"}]})",
       {"sculpt", "IN", "-o", "OUT.obj"},
       "in.json: strokes[0]: shape is \"cone\""},
      {"grid over the cell limit",
       good.c_str(),
       {"build", "IN", "-o", "OUT.obj", "--grid", "0.01"},
       "Too many grid cells for building mesh (8000000 > 1000000 )."},
      {"tree with two roots",
       R"({"cells":[{"position":[0,0,0],"radius":1},{"position":[1,0,0],"radius":1}]})",
       {"build", "IN", "-o", "OUT.glb", "--skin"},
       "in.json: cells[1]: has no parent"},
      {"bad picture size", good.c_str(), {"render", "IN", "-o", "OUT.png", "--size", "64"}, "--size must be WxH"},
      {"render a broken dump",
       R"({"vertices":[[0,0,0]],"triangles":[0,0,1]})",
       {"render", "IN", "-o", "OUT.png"},
       "in.json: triangles[2] is not a vertex index (of 1)"},
      {"sculpt grid too fine",
       R"({"surface":{"gridSize":0.001},"strokes":[]})",
       {"sculpt", "IN", "-o", "OUT.obj"},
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
    // The text is stored under both names, and the arguments decide which one the tool reads. A
    // null input writes neither, which is how the missing input case gets a path that does not
    // exist.
    if (c.input != nullptr) {
      Write("in.json", c.input);
      Write("in.txt", c.input);
    }
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    // Exactly one newline means one finished line: neither a usage text after the message nor a
    // second error.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": one line: " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.what;
    // After a failure the folder may hold nothing but the inputs. This catches a partly written
    // output as well as a temporary file under any other name.
    for (const auto& entry : fs::directory_iterator(_folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "in.json" || name == "in.txt") << c.what << ": left " << name;
    }
    // The next case may rely on there being no input file. Both calls are harmless when nothing
    // was written.
    fs::remove(Path("in.json"));
    fs::remove(Path("in.txt"));
  }
}

}  // namespace
}  // namespace sg
