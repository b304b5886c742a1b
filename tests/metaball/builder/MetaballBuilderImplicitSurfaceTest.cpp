// Surface extraction from a stored field.
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballSampleGrid.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace sg {
namespace {

using MB = MetaballBuilder;

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

/// Positions and powers of a whole grid, laid out as the cell mesher lays out its samples.
struct StoredField {
  int n[3] = {0, 0, 0};
  std::vector<Vector3> positions;
  std::vector<float> power;

  StoredField(const Vector3& center, const Vector3& extent, float cellSize) {
    const MetaballSampleGrid g = MetaballSampleGrid::Layout(center, extent, cellSize);
    for (int a = 0; a < 3; ++a) n[a] = g.n[a];
    for (int z = 0; z < n[2]; ++z)
      for (int y = 0; y < n[1]; ++y)
        for (int x = 0; x < n[0]; ++x)
          positions.emplace_back(g.Coordinate(0, x), g.Coordinate(1, y), g.Coordinate(2, z));
    power.assign(positions.size(), 0.0f);
  }
  size_t Index(int x, int y, int z) const { return static_cast<size_t>(x + n[0] * (y + n[1] * z)); }
  std::shared_ptr<Mesh> Extract(MB& builder, float threshold, bool bReverse = false,
                                const Vector3& uvOffset = Vector3(0.0f)) {
    return builder.CreateImplicitSurfaceMesh(n[0], n[1], n[2], positions, power, bReverse, threshold, Vector3(1, 0, 0),
                                             Vector3(0, 1, 0), uvOffset);
  }
};

TEST(MetaballImplicitSurface, SameMeshAsTheCellMesherOnTheSameField) {
  // Powers summed exactly as the cell mesher sums them give its very buffers (no colours).
  const std::vector<MB::MetaballPointInfo> points = {
      {Vector3(0.1f, 0.0f, 0.0f), 0.9f, 1.0f, Vector3(1.0f)},
      {Vector3(-0.4f, 0.3f, 0.2f), 0.7f, 1.0f, Vector3(1.0f)},
      {Vector3(0.0f, -0.2f, 0.3f), 0.4f, -0.6f, Vector3(1.0f)},
  };
  for (const bool bReverse : {false, true}) {
    SCOPED_TRACE(bReverse);
    const Vector3 center(0.05f, 0.0f, -0.1f), extent(1.2f, 1.0f, 1.1f);
    StoredField f(center, extent, 0.07f);
    for (size_t i = 0; i < f.positions.size(); ++i)
      for (const auto& p : points) f.power[i] += MB::CalcPower(f.positions[i] - p.center, p.radius, p.density);

    MB builder;
    Mesh cells;
    builder.BuildMetaballMesh(cells, center, extent, 0.07f, points, 0.2f, bReverse, Vector3(1, 0, 0), Vector3(0, 1, 0),
                              Vector3(0.5f, 0.0f, 0.0f), false, false);
    const auto stored = f.Extract(builder, 0.2f, bReverse, Vector3(0.5f, 0.0f, 0.0f));
    ASSERT_GT(cells.vertexCount(), 100);
    EXPECT_TRUE(SameBytes(stored->vertices(), cells.vertices()));
    EXPECT_TRUE(SameBytes(stored->normals(), cells.normals()));
    EXPECT_TRUE(SameBytes(stored->uv(), cells.uv()));
    EXPECT_TRUE(SameBytes(stored->triangles(), cells.triangles()));
    EXPECT_TRUE(stored->colors().empty());
  }
}

// A grid surface split over cores gives the serial extraction's bytes and nudges the same map,
// also where samples that are not numbers leave edges without vertices (their triangles go).
TEST(MetaballImplicitSurface, ThreadCountsGiveTheSerialBuffersAndMap) {
  StoredField f(Vector3(0.0f), Vector3(1.3f, 1.1f, 1.6f), 0.03f);
  for (size_t i = 0; i < f.positions.size(); ++i)
    f.power[i] = MB::CalcPower(f.positions[i] - Vector3(0.2f, 0.0f, 0.3f), 0.9f, 1.0f) +
                 MB::CalcPower(f.positions[i] + Vector3(0.4f, 0.1f, 0.5f), 0.7f, 1.0f);
  for (const bool withHoles : {false, true}) {
    if (withHoles)
      for (size_t i = 0; i < f.power.size(); i += 977)
        if (f.power[i] > 0.2f) f.power[i] = std::numeric_limits<float>::quiet_NaN();
    for (const bool bReverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << "holes " << withHoles << " reverse " << bReverse);
      const std::vector<float> fresh = f.power;
      MB builder;
      builder.threadCount(1);
      const auto serial = f.Extract(builder, 0.25f, bReverse);
      const std::vector<float> nudged = f.power;
      ASSERT_GT(serial->vertexCount(), 1000);
      for (int threads : {2, 3, 0}) {
        SCOPED_TRACE(threads);
        f.power = fresh;
        builder.threadCount(threads);
        const auto split = f.Extract(builder, 0.25f, bReverse);
        EXPECT_TRUE(SameBytes(split->vertices(), serial->vertices()));
        EXPECT_TRUE(SameBytes(split->normals(), serial->normals()));
        EXPECT_TRUE(SameBytes(split->uv(), serial->uv()));
        EXPECT_TRUE(SameBytes(split->triangles(), serial->triangles()));
        EXPECT_EQ(std::memcmp(f.power.data(), nudged.data(), nudged.size() * sizeof(float)), 0);
      }
    }
  }
}

TEST(MetaballImplicitSurface, ThresholdNudgeInTheCallersMap) {
  StoredField f(Vector3(0.0f), Vector3(1.0f), 0.5f);  // 6 samples per axis
  const size_t at = f.Index(2, 2, 2), near = f.Index(3, 2, 2), above = f.Index(2, 3, 2), below = f.Index(3, 3, 2);
  f.power[at] = 0.5f;              // exactly the threshold: inside, raised
  f.power[near] = 0.5f + 0.0005f;  // inside, raised
  f.power[above] = 0.7f;           // well inside, kept
  f.power[below] = 0.4999f;        // outside, kept
  MB builder;
  const auto mesh = f.Extract(builder, 0.5f);
  EXPECT_EQ(f.power[at], 0.5f + 0.001f);
  EXPECT_EQ(f.power[near], 0.5f + 0.001f);
  EXPECT_EQ(f.power[above], 0.7f);
  EXPECT_EQ(f.power[below], 0.4999f);
  EXPECT_GT(mesh->vertexCount(), 3);
  EXPECT_FALSE(mesh->triangles().empty());
}

TEST(MetaballImplicitSurface, SmallAndEmptyFields) {
  struct Case {
    const char* name;
    std::vector<size_t> inside;  // samples set to 1 in a 2 x 2 x 2 grid
    int vertices;
    size_t indices;
  };
  const Case cases[] = {
      {"all zero", {}, 0, 0},
      {"one corner: three vertices, no triangle", {0}, 3, 0},
      {"two corners", {0, 1}, 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredField f(Vector3(0.0f), Vector3(0.0f), 1.0f);  // extent 0: 2 samples per axis
    ASSERT_EQ(f.positions.size(), 8u);
    for (size_t i : c.inside) f.power[i] = 1.0f;
    MB builder;
    const auto mesh = f.Extract(builder, 0.5f);
    EXPECT_EQ(mesh->vertexCount(), c.vertices);
    EXPECT_EQ(mesh->triangles().size(), c.indices);
  }
}

TEST(MetaballImplicitSurface, ReverseFlipsNormalsAndTriangleOrder) {
  StoredField f(Vector3(0.0f), Vector3(1.0f), 0.25f);
  for (size_t i = 0; i < f.positions.size(); ++i) f.power[i] = MB::CalcPower(f.positions[i], 0.8f, 1.0f);
  MB builder;
  std::vector<float> copy = f.power;
  const auto out = f.Extract(builder, 0.25f, false);
  f.power = copy;
  const auto in = f.Extract(builder, 0.25f, true);
  ASSERT_GT(out->vertexCount(), 0);
  ASSERT_TRUE(SameBytes(out->vertices(), in->vertices()));
  for (int v = 0; v < out->vertexCount(); ++v) EXPECT_EQ(out->normals()[v], -in->normals()[v]);
  std::vector<uint32_t> reversed = out->triangles();
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(in->triangles(), reversed);
  // Outwards by default: a vertex on the +x side of the blob faces +x.
  const auto& p = out->vertices();
  const size_t right =
      static_cast<size_t>(std::max_element(p.begin(), p.end(), [](auto& a, auto& b) { return a.x < b.x; }) - p.begin());
  EXPECT_GT(out->normals()[right].x, 0.9f);
}

TEST(MetaballImplicitSurface, MapsShorterThanTheGridGiveAnEmptyMesh) {
  std::vector<Vector3> positions(7);
  std::vector<float> power(7, 1.0f);
  MB builder;
  const auto mesh = builder.CreateImplicitSurfaceMesh(2, 2, 2, positions, power, false, 0.5f, Vector3(1, 0, 0),
                                                      Vector3(0, 1, 0), Vector3(0.0f));
  EXPECT_EQ(mesh->vertexCount(), 0);
  EXPECT_TRUE(mesh->triangles().empty());
}

// Small changes patch the mesh a builder filled last, in place: the mesh is a whole
// extraction's byte for byte (also where a hole in the map refuses a vertex, which takes the
// slab path), and once warm a patch allocates nothing.
TEST(MetaballImplicitSurface, SmallUpdatesPatchTheMeshInPlaceWithoutAllocating) {
  StoredField f(Vector3(0.0f), Vector3(1.5f), 0.03f);  // about 100 samples a side
  for (size_t i = 0; i < f.positions.size(); ++i) f.power[i] = MB::CalcPower(f.positions[i], 1.0f, 1.0f);
  MB builder;
  builder.threadCount(0);
  Mesh mesh;
  MB::ChangedSamples all;
  for (int a = 0; a < 3; ++a) all.hi[a] = f.n[a] - 1;
  MB::MapRevision revision{1, 0};
  auto update = [&](MB::ChangedSamples changed) {
    changed.since = revision.revision++;
    builder.UpdateImplicitSurfaceMesh(mesh, f.n[0], f.n[1], f.n[2], f.positions, f.power, false, 0.25f,
                                      Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.0f), revision, changed);
  };
  update(all);
  // A bump of power around sample (x, y, z), 9 samples wide; its old powers are kept to undo it.
  std::vector<float> kept;
  auto bump = [&](int x, int y, int z, float scale) {
    MB::ChangedSamples box;
    kept.clear();
    for (int a = 0; a < 3; ++a) {
      box.lo[a] = (a == 0 ? x : a == 1 ? y : z) - 4;
      box.hi[a] = box.lo[a] + 8;
    }
    for (int k = box.lo[2]; k <= box.hi[2]; ++k)
      for (int j = box.lo[1]; j <= box.hi[1]; ++j)
        for (int i = box.lo[0]; i <= box.hi[0]; ++i) {
          float& p = f.power[f.Index(i, j, k)];
          kept.push_back(p);
          p = std::max(0.0f, p + scale * MB::CalcPower(f.positions[f.Index(i, j, k)] - f.positions[f.Index(x, y, z)],
                                                       0.12f, 1.0f));
        }
    return box;
  };
  auto undo = [&](const MB::ChangedSamples& box) {
    size_t at = 0;
    for (int k = box.lo[2]; k <= box.hi[2]; ++k)
      for (int j = box.lo[1]; j <= box.hi[1]; ++j)
        for (int i = box.lo[0]; i <= box.hi[0]; ++i) f.power[f.Index(i, j, k)] = kept[at++];
  };
  auto expectWhole = [&] {
    std::vector<float> power = f.power;
    MB whole;
    whole.threadCount(1);
    const auto expected = whole.CreateImplicitSurfaceMesh(f.n[0], f.n[1], f.n[2], f.positions, power, false, 0.25f,
                                                          Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.0f));
    EXPECT_TRUE(SameBytes(mesh.vertices(), expected->vertices()));
    EXPECT_TRUE(SameBytes(mesh.normals(), expected->normals()));
    EXPECT_TRUE(SameBytes(mesh.uv(), expected->uv()));
    EXPECT_TRUE(SameBytes(mesh.triangles(), expected->triangles()));
  };
  // Carves and fills on the surface, near the grid's middle and near its edge.
  const int sites[][3] = {{50, 50, 17}, {17, 50, 50}, {50, 83, 50}, {4, 4, 4}};
  for (const auto& site : sites) {
    SCOPED_TRACE(testing::Message() << site[0] << ", " << site[1] << ", " << site[2]);
    for (const float scale : {-1.0f, 1.0f}) {
      update(bump(site[0], site[1], site[2], scale));
      expectWhole();
    }
  }
  // A hole in the map: the edges to it get no vertex.
  const MB::ChangedSamples holed = bump(50, 50, 17, 1.0f);
  f.power[f.Index(50, 50, 17)] = std::numeric_limits<float>::quiet_NaN();
  update(holed);
  expectWhole();
  undo(holed);
  update(holed);
  expectWhole();

  // Warm: the same strokes and undos again allocate nothing.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      test::tAllocationCount = 0;
      test::tCountAllocations = true;
    }
    for (const auto& site : sites) {
      const MB::ChangedSamples box = bump(site[0], site[1], site[2], -1.0f);
      update(box);
      undo(box);
      update(box);
    }
    test::tCountAllocations = false;
  }
  EXPECT_EQ(test::tAllocationCount, 0);
  expectWhole();
}

// An update builds on the lists it kept only for the map and revision its changes are counted
// from, and only into the mesh it filled: other maps at the same address (a freed map's
// storage reused), changes counted from a revision it never extracted, and a new mesh where
// the filled one was all get a whole extraction.
TEST(MetaballImplicitSurface, UpdatesBuildOnlyOnTheMapAndMeshTheyFilled) {
  StoredField f(Vector3(0.0f), Vector3(1.5f), 0.03f);
  auto blob = [&](const Vector3& at, float radius) {
    for (size_t i = 0; i < f.positions.size(); ++i) f.power[i] = MB::CalcPower(f.positions[i] - at, radius, 1.0f);
  };
  // A small change of the map, counted from revision since.
  auto dent = [&](std::uint64_t since) {
    MB::ChangedSamples box;
    for (int a = 0; a < 3; ++a) box.lo[a] = 45, box.hi[a] = 55;
    box.since = since;
    f.power[f.Index(50, 50, 50)] = 0.0f;
    return box;
  };
  struct Case {
    const char* name;
    std::uint64_t map, since;  // of the update after the first extraction (map 1, revision 1)
    bool newMesh;
  } const cases[] = {
      {"a new map in the old one's storage", 2, 1, false},
      {"the same map, changed from a revision not extracted", 1, 2, false},
      {"a new mesh in the old one's storage", 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int threads : {1, 0}) {
      SCOPED_TRACE(threads);
      MB builder;
      builder.threadCount(threads);
      Mesh mesh;
      MB::ChangedSamples all;
      for (int a = 0; a < 3; ++a) all.hi[a] = f.n[a] - 1;
      blob(Vector3(0.0f), 1.0f);
      builder.UpdateImplicitSurfaceMesh(mesh, f.n[0], f.n[1], f.n[2], f.positions, f.power, false, 0.25f,
                                        Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.0f), {1, 1}, all);
      const Vector3* positions = f.positions.data();
      const float* power = f.power.data();
      const std::vector<float> extracted = f.power;  // as the extraction's nudge left it
      // Another surface fills the same storage, or another builder a new mesh at the same
      // address from another map (then the first map is back).
      blob(Vector3(0.3f, -0.2f, 0.1f), 0.8f);
      if (c.newMesh) {
        std::destroy_at(&mesh);
        std::construct_at(&mesh);
        MB other;
        other.threadCount(threads);
        other.UpdateImplicitSurfaceMesh(mesh, f.n[0], f.n[1], f.n[2], f.positions, f.power, false, 0.25f,
                                        Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.0f), {1, 1}, all);
        std::copy(extracted.begin(), extracted.end(), f.power.begin());
      }
      ASSERT_EQ(f.positions.data(), positions);
      ASSERT_EQ(f.power.data(), power);
      builder.UpdateImplicitSurfaceMesh(mesh, f.n[0], f.n[1], f.n[2], f.positions, f.power, false, 0.25f,
                                        Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.0f), {c.map, 3}, dent(c.since));
      std::vector<float> power2 = f.power;
      MB whole;
      const auto expected = whole.CreateImplicitSurfaceMesh(f.n[0], f.n[1], f.n[2], f.positions, power2, false, 0.25f,
                                                            Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.0f));
      EXPECT_TRUE(SameBytes(mesh.vertices(), expected->vertices()));
      EXPECT_TRUE(SameBytes(mesh.normals(), expected->normals()));
      EXPECT_TRUE(SameBytes(mesh.uv(), expected->uv()));
      EXPECT_TRUE(SameBytes(mesh.triangles(), expected->triangles()));
    }
  }
}

}  // namespace
}  // namespace sg
