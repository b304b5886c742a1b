// The ground shadow of the shader metaball: deepest under the spheres, clear far from them,
// and shaded again only when a sphere moves.
#include "blobs/BlobShadow.h"
#include "blobs/Metaball_old.h"
#include "blobs/BlobWorld.h"
#include "engine/graphics/MeshFilter.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

TEST(BlobShadow, DarkensTheGroundUnderTheSpheresAndFollowsTheirMoves) {
  test::BlobWorld w;
  SceneObject& blobObject = w.t.Create("Blob");
  blobObject.SetActive(false);
  Metaball_old& blob = blobObject.AddComponent<Metaball_old>();
  blob.radius = 0.6f;
  blobObject.SetActive(true);
  SceneObject& ground = w.t.Create("Shadow");
  ground.transform().position(Vector3(0.0f, -1.0f, 0.0f));
  MeshFilter& filter = ground.AddComponent<MeshFilter>();
  ground.SetActive(false);
  BlobShadow& shadow = ground.AddComponent<BlobShadow>();
  shadow.blob = &blob;
  shadow.size = 4.0f;
  shadow.resolution = 4;  // vertices 1 unit apart, (2, 2) under the origin
  ground.SetActive(true);
  w.Step();
  const MeshPtr mesh = filter.sharedMesh();
  ASSERT_EQ(mesh->vertexCount(), 25);
  auto alpha = [&](int i, int j) { return mesh->colors()[static_cast<size_t>(j * 5 + i)].a; };
  EXPECT_GT(alpha(2, 2), 0.3f);
  EXPECT_LE(alpha(2, 2), shadow.strength);
  EXPECT_LT(alpha(0, 0), 1e-3f);
  EXPECT_LT(alpha(4, 2), alpha(3, 2));

  // Still spheres: the mesh is left alone. A sphere carried 2 units right darkens (4, 2).
  const std::uint64_t version = mesh->version();
  w.Step(2);
  EXPECT_EQ(mesh->version(), version);
  const float farRight = alpha(4, 2);
  blob.sphereList[10]->transform().position(Vector3(2.0f, 0.0f, 0.0f));
  w.Step();
  EXPECT_NE(mesh->version(), version);
  EXPECT_GT(alpha(4, 2), farRight + 0.1f);
}

}  // namespace
}  // namespace sg
