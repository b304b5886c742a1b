// The stored-field surface: its grid, the refusals of ResetMaps, and the mesh it installs.
#include "engine/core/Log.h"
#include "engine/graphics/MeshFilter.h"
#include "metaball/model/ImplicitSurface.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sg {
namespace {

// The grid maps and the mesh of a surface whose field is all zero are checked here. ResetMaps
// turns bounds and spacing into positions, powers and a border mask, or refuses and leaves the old
// maps in place; CreateMesh builds maps that are still dirty and then installs a mesh on the
// filter. The fixture puts a filter beside the surface but leaves the surface's meshFilter field
// unset, so tests that need a mesh shown must assign it or look it up first.
class ImplicitSurfaceTest : public ::testing::Test {
 protected:
  // Must stay the first member: the references below are initialised in declaration order from
  // objects this world creates.
  test::TestWorld t;
  SceneObject& object = t.Create("Surface");
  MeshFilter& filter = object.AddComponent<MeshFilter>();
  ImplicitSurface& surface = object.AddComponent<ImplicitSurface>();
};

TEST_F(ImplicitSurfaceTest, GridLayout) {
  struct Case {
    const char* name;
    Vector3 center, size;
    float gridSize;
    bool bAuto;
    float quality;
    int count[3];
    float first[3];  // coordinate of sample 0 per axis
  };
  // Half the size over the spacing, rounded up, gives the spacings per side; one more is added and
  // the sum doubled. Half size 5 at 0.2 gives 25, so 2 * 26 = 52 samples starting at -26 * 0.2 =
  // -5.2. A flat axis still gets 2 samples.
  const Case cases[] = {
      {"defaults", {0, 0, 0}, {10, 10, 10}, 0.2f, false, 0.2f, {52, 52, 52}, {-5.2f, -5.2f, -5.2f}},
      {"extent 1 at 0.5", {1, 0, -1}, {2, 2, 2}, 0.5f, false, 0.2f, {6, 6, 6}, {-0.5f, -1.5f, -2.5f}},
      {"flat axis", {0, 0, 0}, {2, 0, 2}, 0.5f, false, 0.2f, {6, 2, 6}, {-1.5f, -0.5f, -1.5f}},
      // (8 / 200000)^(1/3) = 0.0342: 30 spacings to each face.
      {"automatic", {0, 0, 0}, {2, 2, 2}, 1.0f, true, 0.2f, {62, 62, 62}, {-1.0602f, -1.0602f, -1.0602f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The surface is shared by all cases, so every setting is written each time, or the previous
    // case's values would carry over.
    surface.fixedBounds = Bounds(c.center, c.size);
    surface.gridSize = c.gridSize;
    surface.bAutoGridSize = c.bAuto;
    surface.autoGridQuarity = c.quality;
    ASSERT_TRUE(surface.ResetMaps());
    EXPECT_FALSE(surface.MapsDirty());
    const int n[3] = {surface.CountX(), surface.CountY(), surface.CountZ()};
    for (int a = 0; a < 3; ++a) EXPECT_EQ(n[a], c.count[a]);
    // Casting the first factor makes the whole product size_t arithmetic.
    const size_t total = static_cast<size_t>(n[0]) * n[1] * n[2];
    ASSERT_EQ(surface.PositionMap().size(), total);
    ASSERT_EQ(surface.PowerMap().size(), total);
    const Vector3 first = surface.PositionMap()[0];
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(first[a], c.first[a], 1e-4f);
    size_t i = 0, inner = 0;
    // The maps run x fastest, then y, then z; i follows that order without being recomputed.
    for (int z = 0; z < n[2]; ++z)
      for (int y = 0; y < n[1]; ++y)
        for (int x = 0; x < n[0]; ++x, ++i) {
          // The mask is 0 on the outermost layer of samples and 1 inside it.
          const bool border = x == 0 || y == 0 || z == 0 || x == n[0] - 1 || y == n[1] - 1 || z == n[2] - 1;
          ASSERT_EQ(surface.PowerMapMask()[i], border ? 0.0f : 1.0f) << i;
          ASSERT_EQ(surface.PowerMap()[i], 0.0f);
          inner += border ? 0 : 1;
        }
    // An axis with 2 samples is all border: the flat case gives 4 * 0 * 4 = 0 inner samples.
    EXPECT_EQ(inner, static_cast<size_t>(std::max(n[0] - 2, 0)) * (n[1] - 2) * (n[2] - 2));
  }
  // The defaults run from -5.2 to +5.0: one spacing more below the centre than above.
  surface.fixedBounds = Bounds(Vector3(0.0f), Vector3(10.0f));
  surface.gridSize = 0.2f;
  surface.bAutoGridSize = false;
  ASSERT_TRUE(surface.ResetMaps());
  EXPECT_EQ(surface.PowerMap().size(), 140608u);
  EXPECT_NEAR(surface.PositionMap().back().x, 5.0f, 1e-5f);
}

TEST_F(ImplicitSurfaceTest, ResetMapsRefusesUnusableGridsAndKeepsItsMaps) {
  struct Case {
    const char* name;
    float gridSize;
    bool bAuto;
    float quality;
    Vector3 size;
  };
  // At spacing 0.01 each axis would need 1002 samples, about a billion in total. A flat box is
  // refused here because its volume of 0 yields no automatic spacing; with a fixed spacing it is
  // accepted, as GridLayout shows.
  const Case cases[] = {
      {"zero spacing", 0.0f, false, 0.2f, {10, 10, 10}},
      {"negative spacing", -0.2f, false, 0.2f, {10, 10, 10}},
      {"undefined spacing", std::numeric_limits<float>::quiet_NaN(), false, 0.2f, {10, 10, 10}},
      {"too many samples", 0.01f, false, 0.2f, {10, 10, 10}},
      {"automatic quality 0", 0.2f, true, 0.0f, {10, 10, 10}},
      {"automatic on a flat box", 0.2f, true, 0.2f, {10, 0, 10}},
      {"negative size", 0.2f, false, 0.2f, {-2, 2, 2}},
  };
  for (const bool builtBefore : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (builtBefore ? " after a good grid" : " first"));
      ImplicitSurface& s = t.Create().AddComponent<ImplicitSurface>();
      s.meshFilter = &t.Create().AddComponent<MeshFilter>();
      if (builtBefore) {
        s.fixedBounds = Bounds(Vector3(0.0f), Vector3(1.0f));
        ASSERT_TRUE(s.ResetMaps());
      }
      // Taken before the settings change, so the checks below can tell whether a refusal touched
      // the maps.
      const size_t before = s.PowerMap().size();
      const int countX = s.CountX();
      s.gridSize = c.gridSize;
      s.bAutoGridSize = c.bAuto;
      s.autoGridQuarity = c.quality;
      s.fixedBounds = Bounds(Vector3(0.0f), c.size);
      LogCapture log;
      EXPECT_FALSE(s.ResetMaps());
      EXPECT_EQ(log.texts(LogLevel::Error).size(), 1u);
      EXPECT_EQ(s.PowerMap().size(), before);
      EXPECT_EQ(s.CountX(), countX);
      // A refusal leaves the flag as it was: dirty if nothing was ever built, clean if the earlier
      // grid is still in use.
      EXPECT_EQ(s.MapsDirty(), !builtBefore);
      if (!builtBefore) {
        s.CreateMesh();  // no maps: an empty mesh
        ASSERT_TRUE(s.Mesh());
        EXPECT_EQ(s.Mesh()->vertexCount(), 0);
      }
    }
  }
}

TEST_F(ImplicitSurfaceTest, CreateMeshBuildsTheMapsOnceAndInstallsANewEmptyMesh) {
  surface.meshFilter = &filter;
  EXPECT_TRUE(surface.MapsDirty());
  surface.CreateMesh();
  EXPECT_FALSE(surface.MapsDirty());
  // Holding this pointer keeps the first mesh alive, so the inequality at the end can't be upset
  // by a reused address.
  const MeshPtr first = surface.Mesh();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, filter.sharedMesh());
  EXPECT_EQ(first->vertexCount(), 0);
  EXPECT_TRUE(first->triangles().empty());
  // Later setting changes wait for the next ResetMaps.
  surface.fixedBounds = Bounds(Vector3(0.0f), Vector3(2.0f));
  surface.CreateMesh();
  // The new size at spacing 0.2 would give 12 samples, so 52 proves the old grid is still in use.
  EXPECT_EQ(surface.CountX(), 52);
  EXPECT_NE(surface.Mesh(), first);  // a new mesh object every time
}

TEST_F(ImplicitSurfaceTest, MeshFilterLookupAndMissingFilter) {
  EXPECT_FALSE(surface.meshFilter);
  {
    LogCapture log;
    surface.CreateMesh();  // the field is unset: nothing to show the mesh on
    EXPECT_EQ(log.Count(LogLevel::Error, "meshFilter"), 1);
    EXPECT_FALSE(filter.sharedMesh());
  }
  // The accessor finds the filter on the same object and stores it in the field. CreateMesh
  // doesn't do this lookup itself, which is why it succeeds after this call and failed before.
  EXPECT_EQ(surface.MeshFilter(), &filter);
  EXPECT_EQ(surface.meshFilter.get(), &filter);
  surface.CreateMesh();
  EXPECT_TRUE(filter.sharedMesh());
}

}  // namespace
}  // namespace sg
