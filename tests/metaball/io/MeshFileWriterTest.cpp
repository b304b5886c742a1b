/*
 * Checks the mesh writer by encoding a small skinned tetrahedron and reading the bytes back with
 * independent means: a JSON parser, plain text lines, raw byte offsets, tinygltf and the glTF
 * validator. A test builds its own copy of the tetrahedron, so one that spoils its mesh cannot
 * affect another. Content tests work on encoded strings in memory, while the tests of files, empty
 * meshes and refusals go through Write in a temporary folder. The expected numbers are worked out
 * by hand from the tetrahedron, so changing its data means changing them too.
 */
#include "metaball/io/MeshFileWriter.h"

#include "engine/math/Matrix.h"
#include "engine/math/Rotation.h"
#include "metaball/io/GltfValidation.h"
#include "support/ResultChecks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace sg {
namespace {

namespace fs = std::filesystem;

// A tetrahedron skinned to two bones: bone 1 hangs below bone 0, one unit up, turned.
struct SkinnedTetra {
  Mesh mesh;
  MeshSkeleton skeleton;

  SkinnedTetra() {
    // The last vertex holds values with no short exact binary form (0.1, 1/3) and a tiny one
    // (1e-7), so a writer that rounds its decimals too early fails the exact comparisons.
    const std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.1f, 1.0f / 3.0f, 1e-7f}};
    mesh.vertices(v);
    std::vector<Vector3> normals;
    // Normals point away from (0.25, 0.25, 0.25). Vertex 0 therefore gets three equal negative
    // components of -1/sqrt(3), which the OBJ test expects as text.
    for (const Vector3& p : v) normals.push_back(glm::normalize(p - Vector3(0.25f, 0.25f, 0.25f)));
    mesh.normals(normals);
    mesh.uv({{0, 0}, {1, 0}, {0, 1}, {0.25f, 0.75f}});
    mesh.colors({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.1f, 0.2f, 0.3f, 1}});
    BoneWeight only0;
    only0.weight0 = 1.0f;
    only0.boneIndex1 = 1;  // weightless but non-zero: must reach glTF as joint 0
    BoneWeight half;
    half.weight0 = 0.5f, half.weight1 = 0.5f, half.boneIndex1 = 1;
    BoneWeight only1;
    only1.weight0 = 1.0f, only1.boneIndex0 = 1;
    // Vertex 0 follows bone 0, vertices 1 and 2 are shared half and half, and vertex 3 follows
    // bone 1, which lets the tests tell joints apart by vertex.
    mesh.boneWeights({only0, half, half, only1});
    mesh.triangles({0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2});

    const Quaternion turn = Rot::Euler(30.0f, 45.0f, 10.0f);
    skeleton.bones = {{"Root_Bone", -1, {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}}, {"Arm_Bone", 0, {0, 1, 0}, turn, {1, 1, 1}}};
    // A bind pose is the inverse of the bone's placement in the mesh. The root is the identity, so
    // the arm's local placement serves unchanged; a moved root would have to be multiplied in.
    mesh.bindposes({Matrix4x4(1.0f), Mat::Inverse(Mat::TRS({0, 1, 0}, turn, {1, 1, 1}))});
  }
};

// Gives the running test an empty folder of its own. The process id and test name keep parallel
// runs apart, and leftovers of the same name are removed first. It must be called inside a test,
// since there is no current test info elsewhere.
fs::path TempFolder() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  fs::path folder = fs::temp_directory_path() /
                    ("sg_meshwriter_" + std::to_string(::getpid()) + "_" + info->name());
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A failed encode is recorded without stopping the test, and the caller goes on with an empty
// string. The skeleton may be null for a mesh written without bones.
std::string Encoded(const Mesh& mesh, const MeshSkeleton* skeleton, MeshFileWriter::Format format) {
  const Result<std::string> bytes = MeshFileWriter::Encode(mesh, skeleton, format);
  EXPECT_TRUE(test::Succeeded(bytes));
  return bytes.IsValid() ? bytes.Get() : std::string();
}

// Only the last extension counts (a.b.json is JSON) and its case does not matter. A bare "obj" has
// no extension, so it yields no format, just like an unknown one.
TEST(MeshFileWriter, FormatFollowsTheExtension) {
  using F = MeshFileWriter::Format;
  const struct {
    const char* path;
    std::optional<F> format;
  } cases[] = {{"a.obj", F::Obj}, {"dir/a.PLY", F::Ply}, {"a.glb", F::Glb}, {"a.gltf", F::Gltf},
               {"a.b.json", F::Json}, {"a.stl", std::nullopt}, {"obj", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(MeshFileWriter::FormatOf(c.path), c.format) << c.path;
}

TEST(MeshFileWriter, JsonDumpReadsBackToTheSameFloats) {
  SkinnedTetra t;
  const nlohmann::json j = nlohmann::json::parse(Encoded(t.mesh, &t.skeleton, MeshFileWriter::Format::Json));
  ASSERT_EQ(j["vertices"].size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) {
      // Exact equality is intended: the decimal text must carry enough digits for the parsed
      // number to round back to the very same float.
      EXPECT_EQ(j["vertices"][i][k].get<float>(), t.mesh.vertices()[i][k]);
      EXPECT_EQ(j["normals"][i][k].get<float>(), t.mesh.normals()[i][k]);
    }
    EXPECT_EQ(j["uvs"][i][1].get<float>(), t.mesh.uv()[i].y);
    EXPECT_EQ(j["colors"][i][2].get<float>(), t.mesh.colors()[i].b);
    EXPECT_EQ(j["colors"][i][3].get<float>(), t.mesh.colors()[i].a);
  }
  // Bone weights verbatim (the dump is exact, so the weightless index 1 stays).
  EXPECT_EQ(j["boneWeights"][0], nlohmann::json::parse(R"({"weights":[1,0,0,0],"indices":[0,1,0,0]})"));
  EXPECT_EQ(j["boneWeights"][1]["weights"][1].get<float>(), 0.5f);
  // Bind poses row by row: the translation ends rows 0 to 2.
  const Matrix4x4& m = t.mesh.bindposes()[1];
  ASSERT_EQ(j["bindposes"][1].size(), 16u);
  // The matrix is indexed column first, so m[c][r] is row r, column c. The y translation m[3][1]
  // is thus expected at element 1 * 4 + 3 = 7.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(j["bindposes"][1][r * 4 + c].get<float>(), m[c][r]) << r << "," << c;
  // The dump keeps the engine's own winding and z, unlike OBJ, PLY and glTF, where both are
  // converted.
  EXPECT_EQ(j["triangles"].get<std::vector<uint32_t>>(), t.mesh.triangles());
}

// Mirroring one axis turns every triangle inside out, so the winding has to be reversed with it;
// changing only one of the two would leave faces pointing inwards.
TEST(MeshFileWriter, ObjAndPlyMirrorZAndReverseTheWinding) {
  SkinnedTetra t;
  // OBJ: colours on the v line, indices from 1, second and third corner swapped.
  std::istringstream obj(Encoded(t.mesh, nullptr, MeshFileWriter::Format::Obj));
  std::string line, firstV, fourthV, firstF, firstVn;
  int vs = 0, vts = 0, vns = 0, faces = 0;
  while (std::getline(obj, line)) {
    // The count rises only on a line that starts with "v " (the space keeps vt and vn out). The
    // next check reads the updated count, so these two lines must stay in this order.
    if (line.rfind("v ", 0) == 0 && ++vs == 1) firstV = line;
    if (line.rfind("v ", 0) == 0 && vs == 4) fourthV = line;
    if (line.rfind("vt ", 0) == 0) ++vts;
    if (line.rfind("vn ", 0) == 0 && ++vns == 1) firstVn = line;
    if (line.rfind("f ", 0) == 0 && ++faces == 1) firstF = line;
  }
  EXPECT_EQ(vs, 4);
  EXPECT_EQ(vts, 4);
  EXPECT_EQ(vns, 4);
  EXPECT_EQ(faces, 4);
  // Negating a z of 0 gives -0, and the writer prints the sign. The colour follows as r g b,
  // without alpha.
  EXPECT_EQ(firstV, "v 0 0 -0 1 0 0");
  EXPECT_EQ(fourthV, "v 0.1 0.33333334 -1e-07 0.1 0.2 0.3");
  EXPECT_EQ(firstVn, "vn -0.57735026 -0.57735026 0.57735026");
  // Triangle 0, 1, 2 becomes 0, 2, 1 and then counts from 1: 1, 3, 2. Position, uv and normal
  // share one index.
  EXPECT_EQ(firstF, "f 1/1/1 3/3/3 2/2/2");

  // PLY: header, then vertices of x y z nx ny nz s t r g b a, then faces.
  const std::string ply = Encoded(t.mesh, nullptr, MeshFileWriter::Format::Ply);
  const size_t body = ply.find("end_header\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(ply.rfind("ply\nformat binary_little_endian 1.0\n", 0), 0u);
  // Eight 4-byte floats and four colour bytes make 36 bytes a vertex.
  const size_t vertexBytes = 4 * 8 + 4;
  // The 11 is the length of "end_header\n". A face takes 13 bytes, one for the corner count and
  // three 4-byte indices, so the body is 4 * 36 + 4 * 13 = 196 bytes.
  ASSERT_EQ(ply.size(), body + 11 + 4 * vertexBytes + 4 * 13);
  const char* p = ply.data() + body + 11;
  // Puts the little-endian bytes together from the highest down, so the result does not depend on
  // the byte order of the machine running the test.
  const auto floatAt = [](const char* b) {
    uint32_t u = 0;
    for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<uint8_t>(b[k]);
    return std::bit_cast<float>(u);
  };
  const char* v3 = p + 3 * vertexBytes;
  EXPECT_EQ(floatAt(v3 + 8), -1e-7f);                        // z mirrored
  EXPECT_EQ(floatAt(v3 + 28), 0.75f);                        // t keeps its origin
  EXPECT_EQ(static_cast<uint8_t>(v3[32]), 26);                // 0.1 * 255 rounded
  const char* face = p + 4 * vertexBytes;
  EXPECT_EQ(face[0], 3);
  // The indices start at bytes 1, 5 and 9, after the count. Their low byte comes first and is
  // enough for values this small.
  EXPECT_EQ(static_cast<uint8_t>(face[5]), 2u);               // corners 0, 2, 1
  EXPECT_EQ(static_cast<uint8_t>(face[9]), 1u);
}

TEST(MeshFileWriter, GlbCarriesTheConvertedSkin) {
  SkinnedTetra t;
  const std::string glb = Encoded(t.mesh, &t.skeleton, MeshFileWriter::Format::Glb);
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string err, warn;
  ASSERT_TRUE(loader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(glb.data()),
                                          static_cast<unsigned>(glb.size())))
      << err;
  ASSERT_EQ(model.meshes.size(), 1u);
  const tinygltf::Primitive& prim = model.meshes[0].primitives[0];
  // Finds an accessor's first byte in the single buffer by adding the view's and the accessor's
  // offsets. The pointer belongs to model, and the component type is not checked here: the arrays
  // copied into below assume it.
  const auto data = [&](int accessor) {
    const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(accessor)];
    const tinygltf::BufferView& v = model.bufferViews[static_cast<size_t>(a.bufferView)];
    return model.buffers[0].data.data() + v.byteOffset + a.byteOffset;
  };
  for (const char* name : {"POSITION", "NORMAL", "TEXCOORD_0", "COLOR_0", "JOINTS_0", "WEIGHTS_0"}) {
    ASSERT_EQ(prim.attributes.count(name), 1u) << name;
    EXPECT_EQ(model.accessors[static_cast<size_t>(prim.attributes.at(name))].count, 4u) << name;
  }
  float position[12];
  std::memcpy(position, data(prim.attributes.at("POSITION")), sizeof position);
  // Element 11 is the z of vertex 3 (3 * 3 + 2), mirrored.
  EXPECT_EQ(position[11], -1e-7f);
  float uv[8];
  std::memcpy(uv, data(prim.attributes.at("TEXCOORD_0")), sizeof uv);
  // Vertex 3 has v = 0.75, which becomes 1 - 0.75 = 0.25.
  EXPECT_EQ(uv[7], 0.25f);  // glTF's v runs down
  // COLOR_0 is linear: the engine's display colours pass through the sRGB curve.
  float colors[16];
  std::memcpy(colors, data(prim.attributes.at("COLOR_0")), sizeof colors);
  EXPECT_EQ(colors[0], 1.0f);
  EXPECT_EQ(colors[1], 0.0f);
  // Vertex 3's red of 0.1 gives ((0.1 + 0.055) / 1.055)^2.4, about 0.010023. Alpha is not a colour
  // and stays 1.
  EXPECT_NEAR(colors[12], 0.010023f, 1e-6f);
  EXPECT_NEAR(colors[13], 0.033105f, 1e-6f);
  EXPECT_NEAR(colors[14], 0.073239f, 1e-6f);
  EXPECT_EQ(colors[15], 1.0f);
  uint16_t joints[16];
  std::memcpy(joints, data(prim.attributes.at("JOINTS_0")), sizeof joints);
  EXPECT_EQ(joints[1], 0u);  // weightless: joint 0
  // Four joints a vertex: element 5 is vertex 1's second slot, and element 12 is vertex 3's first.
  EXPECT_EQ(joints[5], 1u);
  EXPECT_EQ(joints[12], 1u);
  uint32_t indices[3];
  std::memcpy(indices, data(prim.indices), sizeof indices);
  EXPECT_EQ(indices[1], 2u);
  EXPECT_EQ(indices[2], 1u);

  ASSERT_EQ(model.skins.size(), 1u);
  const tinygltf::Skin& skin = model.skins[0];
  ASSERT_EQ(skin.joints.size(), 2u);
  const tinygltf::Node& arm = model.nodes[static_cast<size_t>(skin.joints[1])];
  EXPECT_EQ(arm.name, "Arm_Bone");
  EXPECT_EQ(model.nodes[static_cast<size_t>(skin.joints[0])].children, std::vector<int>{skin.joints[1]});
  // The inverse bind matrix of the arm undoes the arm node's own (mirrored) placement.
  float ibm[16];
  // Skips the root's matrix, 16 floats of 4 bytes, to reach the arm's.
  std::memcpy(ibm, data(skin.inverseBindMatrices) + 64, sizeof ibm);
  // glTF stores a rotation as x, y, z, w, while the constructor takes w first.
  const Quaternion r(static_cast<float>(arm.rotation[3]), static_cast<float>(arm.rotation[0]),
                     static_cast<float>(arm.rotation[1]), static_cast<float>(arm.rotation[2]));
  const Vector3 tr(static_cast<float>(arm.translation[0]), static_cast<float>(arm.translation[1]),
                   static_cast<float>(arm.translation[2]));
  Matrix4x4 inverseBind;
  // Both sides store matrices by column, so the bytes are copied without transposing.
  std::memcpy(&inverseBind[0][0], ibm, sizeof ibm);
  const Matrix4x4 product = inverseBind * Mat::TRS(tr, r, Vector3(1.0f));
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(product[c][k], c == k ? 1.0f : 0.0f, 1e-5f);
}

TEST(MeshFileWriter, SkinnedGltfFilesPassTheValidator) {
  SkinnedTetra t;
  const fs::path folder = TempFolder();
  for (const char* name : {"tetra.glb", "tetra.gltf"}) {
    ASSERT_TRUE(test::Succeeded(MeshFileWriter::Write(folder / name, t.mesh, &t.skeleton)));
    std::string skip;
    const auto result = test::ValidateGltf(folder / name, skip);
    if (!result) GTEST_SKIP() << skip;
    EXPECT_EQ(result->status, 0) << result->report;
    EXPECT_NE(result->report.find("errors 0 warnings 0"), std::string::npos) << result->report;
  }
  fs::remove_all(folder);
}

// A surface that made nothing still gives a file every reader takes: no empty accessor or
// buffer in glTF, zero counts in PLY and OBJ; a skeleton without a mesh keeps its bones.
TEST(MeshFileWriter, EmptyMeshesWriteValidFilesInEveryFormat) {
  const fs::path folder = TempFolder();
  SkinnedTetra t;
  Mesh skinnedEmpty;
  // The bind poses must match the skeleton's two bones even with no vertices, as the writer
  // refuses differing counts.
  skinnedEmpty.bindposes(t.mesh.bindposes());
  const Mesh empty;
  for (const bool skinned : {false, true}) {
    const Mesh& mesh = skinned ? skinnedEmpty : empty;
    const MeshSkeleton* skeleton = skinned ? &t.skeleton : nullptr;
    for (const char* ext : {".obj", ".ply", ".glb", ".gltf", ".json"}) {
      const fs::path path = folder / (std::string("empty") + (skinned ? "_skinned" : "") + ext);
      ASSERT_TRUE(test::Succeeded(MeshFileWriter::Write(path, mesh, skeleton))) << path;
      std::ifstream in(path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.find("\"byteLength\":0"), std::string::npos) << path;
      EXPECT_EQ(bytes.find("\"byteLength\": 0,"), std::string::npos) << path;
      if (std::string(ext) == ".ply") {
        EXPECT_NE(bytes.find("element vertex 0\n"), std::string::npos);
        EXPECT_NE(bytes.find("element face 0\n"), std::string::npos);
      }
      if (std::string(ext) != ".glb" && std::string(ext) != ".gltf") continue;
      tinygltf::TinyGLTF loader;
      tinygltf::Model model;
      std::string err, warn;
      const bool loaded = std::string(ext) == ".glb" ? loader.LoadBinaryFromFile(&model, &err, &warn, path.string())
                                                     : loader.LoadASCIIFromFile(&model, &err, &warn, path.string());
      ASSERT_TRUE(loaded) << path << ": " << err;
      EXPECT_EQ(model.meshes.size(), 0u);
      EXPECT_EQ(model.buffers.size(), skinned ? 1u : 0u) << path;
      EXPECT_EQ(model.skins.size(), skinned ? 1u : 0u) << path;
      std::string skip;
      const auto result = test::ValidateGltf(path, skip);
      // Without the validator the loop goes on instead of skipping the test, so the checks that
      // need no node still cover the remaining formats.
      if (!result) continue;
      EXPECT_EQ(result->status, 0) << path << ": " << result->report;
      EXPECT_NE(result->report.find("errors 0"), std::string::npos) << path << ": " << result->report;
    }
  }
  fs::remove_all(folder);
}

// Each case spoils one thing in a fresh tetrahedron and expects a message that names the element
// at fault. A text and a binary format are both tried, and the folder must stay empty, so a
// refusal may not leave even a partial file.
TEST(MeshFileWriter, RefusesBrokenMeshesAndLeavesNoFile) {
  const struct {
    const char* what;
    void (*spoil)(SkinnedTetra&);
    const char* message;
  } cases[] = {
      {"short normals", [](SkinnedTetra& t) { t.mesh.normals({{0, 1, 0}}); }, "the mesh has 1 normals for 4 vertices"},
      {"nan position",
       [](SkinnedTetra& t) {
         auto v = t.mesh.vertices();
         v[2].y = std::numeric_limits<float>::quiet_NaN();
         t.mesh.vertices(v);
       },
       "not finite in vertices[2]"},
      {"infinite weight",
       [](SkinnedTetra& t) {
         auto w = t.mesh.boneWeights();
         w[3].weight0 = std::numeric_limits<float>::infinity();
         t.mesh.boneWeights(w);
       },
       "not finite in boneWeights[3]"},
      {"index past the end", [](SkinnedTetra& t) { t.mesh.triangles({0, 1, 4}); }, "triangles[2] = 4 is not a vertex index"},
      {"unknown bone",
       [](SkinnedTetra& t) {
         auto w = t.mesh.boneWeights();
         w[1].boneIndex2 = 7;
         t.mesh.boneWeights(w);
       },
       "boneWeights[1] names bone 7, of 2"},
      {"bones and bind poses differ", [](SkinnedTetra& t) { t.skeleton.bones.pop_back(); },
       "the skeleton has 1 bones but the mesh 2 bind poses"},
      {"child before parent", [](SkinnedTetra& t) { t.skeleton.bones[0].parent = 1; }, "bone 0 comes before its parent"},
  };
  const fs::path folder = TempFolder();
  for (const auto& c : cases) {
    SkinnedTetra t;
    c.spoil(t);
    for (const char* name : {"out.json", "out.glb"}) {
      const std::string message = MeshFileWriter::Write(folder / name, t.mesh, &t.skeleton).GetError();
      EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find(name), std::string::npos) << c.what << ": the path is named";
    }
    EXPECT_TRUE(fs::is_empty(folder)) << c.what;
  }
  fs::remove_all(folder);
}

// The infinite vertex makes the write fail while a file already stands at the target. Its text
// must survive, and the folder must hold that one entry alone, with no temporary file beside it.
TEST(MeshFileWriter, AFailedWriteKeepsTheOldFile) {
  SkinnedTetra t;
  const fs::path folder = TempFolder();
  const fs::path target = folder / "mesh.json";
  { std::ofstream(target) << "old"; }
  auto v = t.mesh.vertices();
  v[0].x = std::numeric_limits<float>::infinity();
  t.mesh.vertices(v);
  EXPECT_TRUE(MeshFileWriter::Write(target, t.mesh).HasError());
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // A missing parent folder is reported as an error, not created.
  const std::string message =
      MeshFileWriter::Write(folder / "no such folder" / "mesh.obj", SkinnedTetra().mesh).GetError();
  EXPECT_NE(message.find("cannot create the output file"), std::string::npos) << message;
  EXPECT_NE(MeshFileWriter::Write(folder / "mesh.stl", SkinnedTetra().mesh).GetError().find("unknown output format"),
            std::string::npos);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace sg
