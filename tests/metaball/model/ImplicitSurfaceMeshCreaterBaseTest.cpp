// Settings shared by the mesh producers: the grid spacing floor and the UV projection.
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "metaball/model/ImplicitSurface.h"
#include "metaball/model/MetaballUVGuide.h"
#include "support/TestWorld.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace sg {
namespace {

using test::ExpectNear;

TEST(ImplicitSurfaceMeshCreaterBase, GridSizeNeverBelowTheSmallestPositiveFloat) {
  test::TestWorld t;
  ImplicitSurface& s = t.Create().AddComponent<ImplicitSurface>();
  EXPECT_EQ(s.GridSize(), 0.2f);
  // Bit pattern 1 is the smallest positive subnormal float, about 1.4e-45.
  const float floorValue = std::bit_cast<float>(std::uint32_t{1});
  // NaN needs its own case because comparisons with it are false, so a floor written as a simple
  // comparison could let it through.
  for (const float set : {0.0f, -0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    s.gridSize = set;
    EXPECT_EQ(s.GridSize(), floorValue) << set;
  }
  s.gridSize = 0.05f;
  EXPECT_EQ(s.GridSize(), 0.05f);
}

TEST(ImplicitSurfaceMeshCreaterBase, UVProjection) {
  test::TestWorld t;
  ImplicitSurface& s = t.Create("Surface").AddComponent<ImplicitSurface>();
  Vector3 u, v, o;
  // With no guide set, the projection falls back to the plain x and y axes and no offset.
  s.GetUVBaseVector(u, v, o);
  EXPECT_EQ(u, Vector3(1, 0, 0));
  EXPECT_EQ(v, Vector3(0, 1, 0));
  EXPECT_EQ(o, Vector3(0.0f));

  struct Case {
    float uScale, vScale;
    Vector3 euler;
    Vector3 uDir, vDir;
  };
  // Each direction is the guide's axis divided by its scale: a uScale of 2 gives length 0.5, a
  // vScale of 0.5 gives 2. In the turned case, up becomes -x and a scale of 4 shortens it to
  // -0.25.
  const Case cases[] = {
      {2.0f, 0.5f, {0, 0, 0}, {0.5f, 0, 0}, {0, 2.0f, 0}},
      {0.0f, -1.0f, {0, 0, 0}, {1.0f / 0.001f, 0, 0}, {0, 1.0f / 0.001f, 0}},  // scales below 0.001 act as 0.001
      {1.0f, 4.0f, {0, 0, 90}, {0, 1, 0}, {-0.25f, 0, 0}},                     // turned about z: right is up
  };
  // The holder puts the guide at world (11, 2, 3) while its local position stays (1, 2, 3), so an
  // offset taken from the world position would fail.
  SceneObject& parent = t.Create("Holder");
  parent.transform().position(Vector3(10, 0, 0));
  SceneObject& guideObject = t.Create("Guide");
  guideObject.transform().SetParent(&parent.transform(), false);
  guideObject.transform().localPosition(Vector3(1, 2, 3));
  MetaballUVGuide& guide = guideObject.AddComponent<MetaballUVGuide>();
  s.uvProjectNode = &guide;
  for (const Case& c : cases) {
    guide.uScale = c.uScale;
    guide.vScale = c.vScale;
    guideObject.transform().localRotation(Rot::Euler(c.euler.x, c.euler.y, c.euler.z));
    s.GetUVBaseVector(u, v, o);
    ExpectNear(u, c.uDir);
    ExpectNear(v, c.vDir);
    EXPECT_EQ(o, Vector3(-1, -2, -3));  // minus the local position, whatever the parent
  }
}

}  // namespace
}  // namespace sg
