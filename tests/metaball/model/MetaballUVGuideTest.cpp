// The UV guide's editor drawing: one UV tile in the guide's frame.
#include "engine/core/Transform.h"
#include "engine/graphics/Gizmos.h"
#include "metaball/model/MetaballUVGuide.h"
#include "support/GizmoBounds.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

// The guide's position is a corner of the tile, not its centre: x runs from 1 to 1 + 2 and y from
// 2 to 2 + 4, following the two scales. Along z the box reaches 7.5 to each side.
TEST(MetaballUVGuide, GizmoIsOneTile) {
  test::TestWorld t;
  SceneObject& o = t.Create("Guide");
  o.transform().position(Vector3(1, 2, 3));
  MetaballUVGuide& guide = o.AddComponent<MetaballUVGuide>();
  EXPECT_EQ(guide.uScale, 1.0f);
  EXPECT_EQ(guide.vScale, 1.0f);
  guide.uScale = 2.0f;
  guide.vScale = 4.0f;
  GizmoList list;
  Gizmos::Scope scope(list);
  guide.OnDrawGizmosSelected();
  ASSERT_EQ(list.lines.size(), 12u);
  const auto [lo, hi] = test::GizmoLineBounds(list, Color::white());
  EXPECT_EQ(lo, Vector3(1, 2, 3 - 7.5f));
  EXPECT_EQ(hi, Vector3(3, 6, 3 + 7.5f));
}

}  // namespace
}  // namespace sg
