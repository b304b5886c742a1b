/*
 * Checks the data a mesh derives from its vertices and indices, starting from one quad of two
 * triangles. Normals and bounds are read after their Recalculate calls.
 */
#include "engine/graphics/Mesh.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

// A unit quad in the z = 0 plane, wound clockwise seen from -z (its front side).
Mesh Quad() {
  Mesh m;
  m.vertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  m.triangles({0, 1, 2, 0, 2, 3});
  return m;
}

TEST(Mesh, NormalsFaceTheClockwiseSideAndBoundsHoldTheVertices) {
  Mesh m = Quad();
  m.RecalculateNormals();
  ASSERT_EQ(m.normals().size(), 4u);
  for (const Vector3& n : m.normals()) EXPECT_EQ(n, Vector3(0, 0, -1));
  m.RecalculateBounds();
  EXPECT_EQ(m.bounds().min(), Vector3(0, 0, 0));
  EXPECT_EQ(m.bounds().max(), Vector3(1, 1, 0));
}

TEST(Mesh, SubmeshesKeepTheirTopologyAndEditsBumpTheVersion) {
  Mesh m = Quad();
  const auto v0 = m.version();
  m.SetIndices({0, 1, 1, 2}, MeshTopology::Lines, 1);
  // Any increase will do; the size of the step is not fixed.
  EXPECT_GT(m.version(), v0);
  EXPECT_EQ(m.subMeshCount(), 2);
  EXPECT_EQ(m.GetTopology(0), MeshTopology::Triangles);
  EXPECT_EQ(m.GetTopology(1), MeshTopology::Lines);
  // A submesh index out of range gives an empty list.
  EXPECT_TRUE(m.GetIndices(5).empty());
  m.RecalculateNormals();  // line submeshes add nothing
  EXPECT_EQ(m.normals()[0], Vector3(0, 0, -1));
  m.Clear();
  m.RecalculateBounds();
  EXPECT_EQ(m.vertexCount(), 0);
  // With no vertices left the box must collapse to zero size.
  EXPECT_EQ(m.bounds().extents, Vector3(0));
}

}  // namespace
}  // namespace sg
