#include "engine/graphics/Mesh.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

// The bounds are those of a vertex-by-vertex pass bit for bit, whatever the count and values:
// zeros of both signs, infinities and NaNs included.
TEST(Mesh, BoundsAreThoseOfThePlainPassBitForBit) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const float specials[] = {0.0f, -0.0f, inf, -inf, nan, 1e-38f, -3.5f, 2.25f};
  std::uint32_t state = 9;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  auto bits = [](const Vector3& v) {
    return std::vector<std::uint32_t>{std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y),
                                      std::bit_cast<std::uint32_t>(v.z)};
  };
  for (int run = 0; run < 400; ++run) {
    const int count = 1 + run % 23;
    // Plain values; a quarter of them special; or x only zeros of both signs (the bounds then
    // keep the sign the plain pass finds) and y zeros and positive values.
    const int kind = run % 3;
    std::vector<Vector3> vertices;
    for (int i = 0; i < count; ++i) {
      Vector3 v;
      for (int a = 0; a < 3; ++a) {
        const float plain = static_cast<float>(next() % 2001) / 100.0f - 10.0f;
        if (kind == 1)
          v[a] = next() % 4 == 0 ? specials[next() % 8] : plain;
        else if (kind == 2)
          v[a] = a != 0 && next() % 3 == 0 ? std::fabs(plain) : specials[next() % 2];
        else
          v[a] = plain;
      }
      vertices.push_back(v);
    }
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    const Bounds expected = Bounds::FromMinMax(lo, hi);
    Mesh m;
    m.vertices(vertices);
    m.RecalculateBounds();
    EXPECT_EQ(bits(m.bounds().center), bits(expected.center)) << "run " << run;
    EXPECT_EQ(bits(m.bounds().extents), bits(expected.extents)) << "run " << run;
  }
}

}  // namespace
}  // namespace sg
