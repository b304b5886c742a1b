#include "engine/graphics/Gizmos.h"

#include "engine/math/Matrix.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sg {
namespace {

struct Drawer : Component {
  void OnDrawGizmos() override { Gizmos::DrawLine(Vector3(0.0f), Vector3(1.0f)); }
  void OnDrawGizmosSelected() override {
    Gizmos::color(Color::red());
    Gizmos::matrix(Mat::TRS(Vector3(10.0f, 0.0f, 0.0f), Quaternion(1, 0, 0, 0), Vector3(1.0f)));
    Gizmos::DrawWireCube(Vector3(0.0f), Vector3(2.0f));
  }
};

TEST(Gizmos, CollectedOnlyWhenAskedAndSelectedHooksForTheSelection) {
  test::TestWorld t;
  SceneObject& a = t.Create("a");
  a.AddComponent<Drawer>();
  SceneObject& b = t.Create("b");
  b.AddComponent<Drawer>();
  GizmoList list;
  GizmoOptions o;
  CollectGizmos(t.world, o, list);
  EXPECT_TRUE(list.empty());

  struct Case {
    bool all;
    SceneObject* selected;
    size_t lines;  ///< one line per OnDrawGizmos, twelve edges per selected box
  };
  for (const Case c : {Case{false, nullptr, 2}, Case{false, &b, 14}, Case{true, nullptr, 26}}) {
    o.enabled = true;
    o.all = c.all;
    o.selected = c.selected;
    CollectGizmos(t.world, o, list);
    EXPECT_EQ(list.lines.size(), c.lines);
  }
  // The last box went through the matrix in red; every hook starts from white.
  EXPECT_EQ(list.lines[0].color, Color::white());
  EXPECT_EQ(list.lines.back().color, Color::red());
  EXPECT_NEAR(std::abs(list.lines.back().from.x - 10.0f), 1.0f, 1e-6f);
  Gizmos::DrawLine(Vector3(0.0f), Vector3(1.0f));  // outside a collection: dropped
  EXPECT_EQ(list.lines.size(), 26u);
}

}  // namespace
}  // namespace sg
