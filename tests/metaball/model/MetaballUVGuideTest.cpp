// The UV guide's editor drawing: one UV tile in the guide's frame.
#include "engine/core/Transform.h"
#include "engine/graphics/Gizmos.h"
#include "metaball/model/MetaballUVGuide.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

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
  Vector3 lo(1e9f), hi(-1e9f);
  for (const auto& l : list.lines) {
    EXPECT_EQ(l.color, Color::white());
    for (const Vector3& p : {l.from, l.to}) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  EXPECT_EQ(lo, Vector3(1, 2, 3 - 7.5f));
  EXPECT_EQ(hi, Vector3(3, 6, 3 + 7.5f));
}

}  // namespace
}  // namespace sg
