#include "metaball/io/SkeletonFromBones.h"

#include "engine/core/Transform.h"
#include "engine/math/Rotation.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

TEST(SkeletonFromBones, ParentsAreIndicesAmongTheBones) {
  test::TestWorld w;
  Transform& root = w.Create("BoneRoot").transform();
  Transform& a = w.Create("Bone").transform();
  Transform& b = w.Create("Arm_Bone").transform();
  a.SetParent(&root, false);
  b.SetParent(&a, false);
  b.localPosition({0, 1, 0});
  b.localRotation(Rot::Euler(0, 90, 0));

  // Listed child first: parents are found by identity, not by order.
  Transform* bones[] = {&b, &a};
  const MeshSkeleton s = SkeletonFromBones(bones);
  ASSERT_EQ(s.bones.size(), 2u);
  EXPECT_EQ(s.bones[0].name, "Arm_Bone");
  EXPECT_EQ(s.bones[0].parent, 1);
  EXPECT_EQ(s.bones[0].localPosition, Vector3(0, 1, 0));
  EXPECT_EQ(s.bones[0].localRotation, b.localRotation());
  EXPECT_EQ(s.bones[1].name, "Bone");
  EXPECT_EQ(s.bones[1].parent, -1);  // hangs below the root transform, which is no bone
}

}  // namespace
}  // namespace sg
