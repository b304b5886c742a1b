/*
 * Checks that an Animator keeps named bools and blends a Transform between an off and an on pose
 * when its bool changes. The blend tests share a fixture that ties "EQUIP" to a child object, and
 * each steps the world once before touching anything, so the off pose is in place first. After
 * that a test sets the bool or the transform, steps a number of frames and reads the local pose
 * back.
 */
#include "engine/animation/Animator.h"

#include "engine/core/Transform.h"
#include "engine/math/Rotation.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

constexpr float kFrame = 1.0f / 64.0f;  // exact in binary: a 0.25 s blend is 16 frames

TEST(Animator, BoolParametersByName) {
  test::TestWorld t;
  auto& a = t.Create("Weapon").AddComponent<Animator>();
  EXPECT_FALSE(a.GetBool("EQUIP")) << "a parameter never set reads false";
  struct Step {
    const char* name;
    bool value;
  };
  // EQUIP is turned on, off and on again around a single FIRE, so overwriting is checked in both
  // directions.
  for (const Step& s : {Step{"EQUIP", true}, Step{"FIRE", true}, Step{"EQUIP", false}, Step{"EQUIP", true}}) {
    a.SetBool(s.name, s.value);
    EXPECT_EQ(a.GetBool(s.name), s.value) << s.name;
  }
  EXPECT_TRUE(a.GetBool("FIRE")) << "parameters are independent";
  EXPECT_FALSE(a.GetBool("equip")) << "names are case-sensitive";
}

class AnimatorBlendTest : public ::testing::Test {
 protected:
  AnimatorBlendTest() {
    SceneObject& weapon = t.Create("Weapon");
    SceneObject& body = t.Create("Body");
    body.transform().SetParent(&weapon.transform(), false);
    animator = &weapon.AddComponent<Animator>();
    Animator::BoolTransform b;
    b.parameter = "EQUIP";
    b.target = &body.transform();
    b.offPosition = {0.0f, -1.0f, 0.0f};
    b.onPosition = {0.0f, 1.0f, 0.0f};
    b.onRotation = Rot::Euler(-90.0f, 0.0f, 0.0f);
    b.transitionTime = 0.25f;
    animator->boolTransforms.push_back(b);
    target = &body.transform();
  }
  test::TestWorld t{kFrame};
  Animator* animator = nullptr;
  Transform* target = nullptr;
};

TEST_F(AnimatorBlendTest, EquipRaisesAndLowersTheBody) {
  t.Step();
  EXPECT_FLOAT_EQ(target->localPosition().y, -1.0f) << "starts at the pose of the parameter (false)";
  struct Check {
    bool equip;
    int frames;
    float y;
    float pitch;  ///< degrees from the off rotation
  };
  // The rows run in order on one animator, each continuing from the pose the last one left. The
  // 4-frame row is a quarter of the 16-frame blend: 0.25 * 0.25 * (3 - 0.5) = 0.15625 eased, so y
  // = 1 - 2 * 0.15625 = 0.6875. The next 12 frames complete that same blend.
  const Check checks[] = {
      {true, 8, 0.0f, 45.0f},   // half way, eased: the middle of the blend
      {true, 8, 1.0f, 90.0f},   // there
      {true, 10, 1.0f, 90.0f},  // stays
      {false, 4, 1.0f - 2.0f * (0.25f * 0.25f * (3.0f - 0.5f)), -1.0f},  // eased start of the way down
      {false, 12, -1.0f, 0.0f},
  };
  for (const Check& c : checks) {
    animator->SetBool("EQUIP", c.equip);
    t.Step(c.frames);
    EXPECT_NEAR(target->localPosition().y, c.y, 1e-5f) << c.equip << " after " << c.frames;
    // A negative pitch marks a row whose angle is not compared.
    if (c.pitch >= 0.0f) {
      EXPECT_NEAR(Rot::Angle(target->localRotation(), Rot::identity), c.pitch, 1e-2f);
    }
  }
}

TEST_F(AnimatorBlendTest, RestingAnimatorLeavesTheTransformAloneAndZeroTimeJumps) {
  t.Step();
  // A position neither pose contains, so any rewrite by the resting animator would show.
  target->localPosition({5.0f, 5.0f, 5.0f});
  t.Step(3);
  EXPECT_FLOAT_EQ(target->localPosition().x, 5.0f) << "no blend runs, so the pose is not rewritten";
  animator->boolTransforms[0].transitionTime = 0.0f;
  animator->SetBool("EQUIP", true);
  t.Step();
  EXPECT_FLOAT_EQ(target->localPosition().y, 1.0f);
  // The jump writes the whole on position, so the 5 set by hand in x is replaced too.
  EXPECT_FLOAT_EQ(target->localPosition().x, 0.0f);
}

}  // namespace
}  // namespace sg
