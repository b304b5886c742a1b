/*
 * Checks MeshJsonReader::Parse in two ways. A mesh with every list filled is encoded by
 * MeshFileWriter and must parse back equal, which ties the reader to the writer's layout. Then
 * small hand-written texts, most with one bad item, must yield a message that names the list and
 * index at fault.
 */
#include "metaball/io/MeshJsonReader.h"

#include "metaball/io/MeshFileWriter.h"
#include "support/ResultChecks.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

TEST(MeshJsonReader, ReadsBackTheDumpExactly) {
  Mesh mesh;
  mesh.vertices({{0.1f, 1.0f / 3.0f, -2.5e-8f}, {1, 0, 0}, {0, 1, 0}});
  mesh.normals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
  mesh.uv({{0.7f, 0.2f}, {1, 0}, {0, 1}});
  mesh.colors({{0.3f, 0.6f, 0.9f, 1}, {1, 0, 0, 1}, {0, 1, 0, 0.5f}});
  BoneWeight w;
  w.weight0 = 0.75f, w.weight1 = 0.25f, w.boneIndex1 = 1;
  mesh.boneWeights({w, w, w});
  Matrix4x4 pose(1.0f);
  // Column 3 holds the translation. A pose that is not symmetric is needed here, because an
  // identity matrix would look right even if rows and columns were swapped.
  pose[3] = Vector4(1, 2, 3, 1);
  mesh.bindposes({Matrix4x4(1.0f), pose});
  mesh.triangles({0, 1, 2});
  const Result<std::string> encoded = MeshFileWriter::Encode(mesh, nullptr, MeshFileWriter::Format::Json);
  ASSERT_TRUE(test::Succeeded(encoded));
  const std::string& text = encoded.Get();

  Mesh back;
  ASSERT_TRUE(test::Succeeded(MeshJsonReader::Parse(text, "m.json", back)));
  // These comparisons are exact, so any float that lost digits on the way through the text fails.
  EXPECT_EQ(back.vertices(), mesh.vertices());
  EXPECT_EQ(back.normals(), mesh.normals());
  EXPECT_EQ(back.uv(), mesh.uv());
  EXPECT_EQ(back.colors(), mesh.colors());
  EXPECT_EQ(back.boneWeights(), mesh.boneWeights());
  EXPECT_EQ(back.bindposes(), mesh.bindposes());
  EXPECT_EQ(back.triangles(), mesh.triangles());
}

TEST(MeshJsonReader, NamesTheBadItem) {
  // An empty expected message marks a text that must be accepted: an empty normals list counts as
  // no normals, although there is one vertex. A list with items must match the vertex count.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"vertices":[[0,0]]})", "m.json: vertices[0] is not a list of 3 finite numbers"},
      {R"({"vertices":[[0,0,0]],"normals":[]})", ""},
      {R"({"vertices":[[0,0,0]],"colors":[[1,1,1,1],[1,1,1,1]]})", "m.json: colors has 2 items for 1 vertices"},
      {R"({"vertices":[[0,0,0]],"triangles":[0,0]})", "m.json: triangles has 2 entries, not a multiple of 3"},
      {R"({"vertices":[[0,0,0]],"triangles":[0,0,-1]})", "m.json: triangles[2] is not a vertex index"},
      {R"({"vertices":[[0,0,0]],"boneWeights":[{"weights":[1,0,0],"indices":[0,0,0,0]}]})", "boneWeights[0]: weights and indices must be lists of 4"},
      {R"({"vertices":[[0,0,0]],"boneWeights":[{"weights":[1,0,0,0]}]})", "boneWeights[0]: weights and indices must be lists of 4"},
      {R"({"vertices":[[0,0,0]],"boneWeights":[{}]})", "boneWeights[0]: weights and indices must be lists of 4"},
      {R"({"verts":[]})", "m.json: unknown key \"verts\""},
  };
  for (const auto& c : cases) {
    Mesh mesh;
    const std::string message = MeshJsonReader::Parse(c.text, "m.json", mesh).GetError();
    // The empty case needs its own branch, because an empty string is found in any message and the
    // search would pass even on an error.
    if (*c.message == '\0') {
      EXPECT_EQ(message, "") << c.text;
    } else {
      EXPECT_NE(message.find(c.message), std::string::npos) << c.text << "\n -> " << message;
    }
  }
}

}  // namespace
}  // namespace sg
