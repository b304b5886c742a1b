// Scene brushes: finding their surface, the strokes they make, their gizmos.
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Gizmos.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Mathf.h"
#include "metaball/model/IMBrushBox.h"
#include "metaball/model/IMBrushSphere.h"
#include "metaball/model/IncrementalModeling.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <map>

namespace sg {
namespace {

using Brush = IncrementalModeling::Brush;

// Brush components are placed in a small scene and exercised against IncrementalModeling surfaces.
// Draw looks for a surface from the brush's own object upwards, keeps it in im, and hands over the
// shape and flags as a stroke, which the tests read back from BrushHistory. The gizmo test sets im
// by hand instead, captures the drawn lines in a GizmoList through a scope, and reduces them to
// one reach per colour.
class IMBrushTest : public ::testing::Test {
 protected:
  // The mesh filter is assigned explicitly because the surface needs that field to show a mesh.
  // Half size 1 at spacing 0.5 gives just 6 samples per axis, so strokes stay cheap.
  IncrementalModeling& SurfaceOn(SceneObject& o) {
    IncrementalModeling& m = o.AddComponent<IncrementalModeling>();
    m.meshFilter = &o.AddComponent<MeshFilter>();
    m.fixedBounds = Bounds(Vector3(0.0f), Vector3(2.0f));
    m.gridSize = 0.5f;
    return m;
  }
  test::TestWorld t;
};

TEST_F(IMBrushTest, DrawFindsTheNearestSurfaceAtOrAboveTheBrush) {
  struct Case {
    const char* name;
    bool onRoot, onParent, onBrush;
    int expected;  // 0 root, 1 parent, 2 brush, -1 none
  };
  const Case cases[] = {
      {"own object first", true, true, true, 2},
      {"nearest ancestor", true, true, false, 1},
      {"further up", true, false, false, 0},
      {"none", false, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* chain[3] = {&t.Create("Root"), &t.Create("Parent"), &t.Create("Brush")};
    chain[1]->transform().SetParent(&chain[0]->transform());
    chain[2]->transform().SetParent(&chain[1]->transform());
    // The index here is the same as in chain and in Case::expected, so a level without a surface
    // holds null and is never the expected one.
    IncrementalModeling* surfaces[3] = {c.onRoot ? &SurfaceOn(*chain[0]) : nullptr,
                                        c.onParent ? &SurfaceOn(*chain[1]) : nullptr,
                                        c.onBrush ? &SurfaceOn(*chain[2]) : nullptr};
    IMBrushSphere& brush = chain[2]->AddComponent<IMBrushSphere>();
    LogCapture log;
    brush.Draw();
    // The second call shows that a found surface takes another stroke, giving a history of 2, and
    // that a failed search is repeated and reported again, giving two errors.
    brush.Draw();
    if (c.expected < 0) {
      EXPECT_FALSE(brush.im);
      EXPECT_EQ(log.Count(LogLevel::Error, "no IncrementalModeling component for this brush found in hierarchy."), 2);
      continue;
    }
    EXPECT_TRUE(log.texts(LogLevel::Error).empty());
    EXPECT_EQ(brush.im.get(), surfaces[c.expected]);
    EXPECT_EQ(surfaces[c.expected]->BrushHistory().size(), 2u);
  }
}

TEST_F(IMBrushTest, BrushesPassTheirShapeAndFlags) {
  SceneObject& o = t.Create("Surface");
  IncrementalModeling& m = SurfaceOn(o);
  SceneObject& child = t.Create("Brushes");
  child.transform().SetParent(&o.transform());
  IMBrushSphere& sphere = child.AddComponent<IMBrushSphere>();
  IMBrushBox& box = child.AddComponent<IMBrushBox>();
  EXPECT_EQ(sphere.radius, 1.0f);
  EXPECT_EQ(box.extents, Vector3(1.0f));
  EXPECT_EQ(sphere.fadeRadius, 0.2f);
  EXPECT_EQ(sphere.PowerScale(), 1.0f);
  sphere.radius = 0.7f;
  sphere.fadeRadius = 0.3f;
  // Subtracting flips the sign of the power scale, so the stroke below records -1 where the
  // untouched box records 1.
  sphere.bSubtract = true;
  box.extents = Vector3(1, 2, 3);
  sphere.Draw();
  box.Draw();
  ASSERT_EQ(m.BrushHistory().size(), 2u);
  const Brush& s = m.BrushHistory()[0];
  EXPECT_EQ(s.shape, Brush::Shape::sphere);
  EXPECT_EQ(s.sphereRadius, 0.7f);
  // The box on the same object is already (1, 2, 3) here, so a value of 1 proves a sphere stroke
  // doesn't pick up its neighbour's extents. The box's sphereRadius below shows the same the other
  // way round.
  EXPECT_EQ(s.boxExtents, Vector3(1.0f));
  EXPECT_EQ(s.powerScale, -1.0f);
  EXPECT_EQ(s.fadeRadius, 0.3f);
  const Brush& b = m.BrushHistory()[1];
  EXPECT_EQ(b.shape, Brush::Shape::box);
  EXPECT_EQ(b.sphereRadius, 1.0f);
  EXPECT_EQ(b.boxExtents, Vector3(1, 2, 3));
  EXPECT_EQ(b.powerScale, 1.0f);
  EXPECT_EQ(b.fadeRadius, 0.2f);
}

// Farthest line end from centre per colour, in world units.
std::map<std::tuple<float, float, float>, float> ReachByColour(const GizmoList& list, const Vector3& centre,
                                                               int axis = -1) {
  std::map<std::tuple<float, float, float>, float> reach;
  for (const auto& l : list.lines) {
    // A colour seen for the first time starts at 0, so the map's size is also the number of
    // colours drawn.
    float& r = reach[{l.color.r, l.color.g, l.color.b}];
    for (const Vector3& p : {l.from, l.to}) {
      // One axis is needed for boxes: with half sizes 2, 1, 1 a corner lies about 2.45 from the
      // centre, while the face along x lies at 2.
      const float d = axis < 0 ? Vec::Distance(p, centre) : std::fabs(p[axis] - centre[axis]);
      r = std::max(r, d);
    }
  }
  return reach;
}

TEST_F(IMBrushTest, GizmosShowTheShapeAndWhereItReachesTheThreshold) {
  SceneObject& o = t.Create("Surface");
  IncrementalModeling& m = SurfaceOn(o);
  m.powerThreshold = 0.25f;
  SceneObject& b = t.Create("Brush");
  b.transform().position(Vector3(1, 0, 0));
  b.transform().localScale(Vector3(2.0f));
  IMBrushSphere& sphere = b.AddComponent<IMBrushSphere>();
  IMBrushBox& box = b.AddComponent<IMBrushBox>();
  sphere.radius = 1.0f;
  sphere.fadeRadius = 0.4f;
  box.extents = Vector3(1.0f, 0.5f, 0.5f);
  box.fadeRadius = 0.4f;
  const std::tuple<float, float, float> green{0, 1, 0}, white{1, 1, 1}, red{1, 0, 0};
  {
    GizmoList list;
    Gizmos::Scope scope(list);
    sphere.OnDrawGizmosSelected();  // surface not known yet: the shape only
    const auto reach = ReachByColour(list, Vector3(1, 0, 0));
    ASSERT_EQ(reach.size(), 1u);
    EXPECT_NEAR(reach.at(green), 2.0f, 1e-4f);
  }
  // The brush has no surface above it in the hierarchy, so the link that supplies the threshold is
  // set directly.
  sphere.im = &m;
  box.im = &m;
  box.bSubtract = true;
  {
    GizmoList list;
    Gizmos::Scope scope(list);
    sphere.OnDrawGizmosSelected();
    EXPECT_EQ(Gizmos::color(), Color::white());  // colour and matrix restored
    EXPECT_EQ(Gizmos::matrix(), Matrix4x4(1.0f));
    const auto reach = ReachByColour(list, Vector3(1, 0, 0));
    EXPECT_NEAR(reach.at(green), 2.0f, 1e-4f);
    // The fade ramp climbs to the threshold 0.25 at 0.4 * 0.25 = 0.1 inside the radius, so the
    // second outline lies at 0.9, or 1.8 after the brush scale of 2.
    EXPECT_NEAR(reach.at(white), 2.0f * (1.0f - 0.4f * 0.25f), 1e-4f);
  }
  {
    GizmoList list;
    Gizmos::Scope scope(list);
    box.OnDrawGizmosSelected();
    const auto reach = ReachByColour(list, Vector3(1, 0, 0), 0);
    EXPECT_NEAR(reach.at(green), 2.0f, 1e-4f);
    // A subtracting brush draws its threshold outline in red instead of white, at the same 1.8
    // along x.
    EXPECT_NEAR(reach.at(red), 2.0f * (1.0f - 0.4f * 0.25f), 1e-4f);
  }
}

}  // namespace
}  // namespace sg
