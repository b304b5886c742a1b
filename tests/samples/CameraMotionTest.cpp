// The camera and motion components: a follower's offset, the orbit, the spin, and the
// tentacle's chain of bodies and joints.
#include "samples/FarCamera.h"
#include "samples/OrbitalMove.h"
#include "samples/Rotate.h"
#include "samples/TentacleControl.h"

#include "engine/graphics/Mesh.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "metaball/cells/MetaballCellObject.h"
#include "metaball/model/SkinnedMetaballSeed.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sg {
namespace {

using test::PrintTo;

using test::ExpectNear;

struct OrbitCase {
  const char* name;
  Vector3 axis;
  float radius;
  Vector3 start;
};

class OrbitStart : public ::testing::TestWithParam<OrbitCase> {};

TEST_P(OrbitStart, IsPerpendicularToTheAxisFromTheReferenceDirection) {
  const OrbitCase& c = GetParam();
  test::TestWorld t(0.25f);
  SceneObject& centre = t.Create("Centre");
  centre.transform().position(Vector3(5.0f, 1.0f, 0.0f));
  SceneObject& moon = t.Create("Moon");
  moon.transform().SetParent(&centre.transform(), false);
  OrbitalMove& orbit = moon.AddComponent<OrbitalMove>();
  orbit.Axis = c.axis;
  orbit.Radius = c.radius;
  orbit.AngularVelocityDegrees = 90.0f;
  t.Step();
  ExpectNear(orbit.StartPosition(), c.start, 1e-6f);
  // A quarter second at 90 degrees per second, then a quarter turn in all after one second:
  // the place comes from the time since start, about the axis, around the parent's origin.
  ExpectNear(moon.transform().localPosition(), Rot::Rotate(Rot::AngleAxis(22.5f, c.axis), c.start), 1e-5f);
  t.Step(3);
  const Vector3 quarter = Rot::Rotate(Rot::AngleAxis(90.0f, c.axis), c.start);
  ExpectNear(moon.transform().localPosition(), quarter, 1e-5f);
  ExpectNear(moon.transform().position(), Vector3(5.0f, 1.0f, 0.0f) + quarter, 1e-5f);
  // Later changes of the settings do not move the start.
  orbit.Radius = 3.0f;
  t.Step();
  ExpectNear(orbit.StartPosition(), c.start, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, OrbitStart,
    ::testing::Values(OrbitCase{"AxisXTakesWorldUp", {1, 0, 0}, 2.0f, {0, 0, 2}},
                      OrbitCase{"AxisYTakesWorldRight", {0, 1, 0}, 0.5f, {0, 0, -0.5f}},
                      OrbitCase{"EqualLeansTakeWorldRight", {1, 1, 0}, 1.0f, {0, 0, -1}}),
    test::CaseName());

TEST(OrbitalMove, DefaultsCircleTheParentInTheHorizontalPlane) {
  test::TestWorld t(0.9f);  // a quarter turn at 100 degrees per second
  OrbitalMove& orbit = t.Create().AddComponent<OrbitalMove>();
  t.Step();
  ExpectNear(orbit.StartPosition(), Vector3(0.0f, 0.0f, -0.5f), 1e-6f);
  EXPECT_NEAR(Vec::Magnitude(orbit.transform().localPosition()), 0.5f, 1e-6f);
  EXPECT_NEAR(orbit.transform().localPosition().y, 0.0f, 1e-6f);
  EXPECT_NEAR(Vec::Dot(orbit.transform().localPosition(), orbit.StartPosition()), 0.0f, 1e-6f);
}

TEST(FarCamera, KeepsItsCreationOffsetEvenWhenTheTargetJumps) {
  test::TestWorld t(0.05f);  // frames longer than a physics step: more than one step per frame
  SceneObject& target = t.Create("Target");
  target.transform().position(Vector3(1.0f, 0.0f, 2.0f));
  SceneObject& eye = t.Create("Eye");
  eye.transform().position(Vector3(1.0f, 4.0f, -6.0f));
  eye.transform().rotation(Rot::Euler(20.0f, 0.0f, 0.0f));
  eye.AddComponent<FarCamera>().target = &target;
  t.Step();
  const Vector3 offset(0.0f, 4.0f, -8.0f);
  EXPECT_EQ(eye.GetComponent<FarCamera>()->RelativePosition(), offset);
  for (const Vector3& jump : {Vector3(7.0f, 0.0f, 0.0f), Vector3(-3.0f, 5.5f, 12.0f)}) {
    target.transform().position(target.transform().position() + jump);
    t.Step();
    EXPECT_EQ(eye.transform().position(), target.transform().position() + offset);
  }
  ExpectNear(eye.transform().eulerAngles(), Vector3(20.0f, 0.0f, 0.0f), 1e-3f);
}

TEST(Rotate, SpinsAboutLocalZAtItsSpeed) {
  test::TestWorld t(0.1f);
  SceneObject& top = t.Create();
  top.transform().localEulerAngles(Vector3(30.0f, 40.0f, 0.0f));
  top.AddComponent<Rotate>().speed = 90.0f;
  t.Step(5);
  ExpectNear(top.transform().localEulerAngles(), Vector3(30.0f, 40.0f, 45.0f), 1e-3f);
}

/// A seed with its own body and a bone tree below its bone root, built by hand:
///   Root (cell) - A (cell) - A1 (cell)
///               - Plain (no cell) - Hidden (cell)
///               - B (cell)
struct Tentacle {
  test::TestWorld t;
  SceneObject* seedObject = nullptr;
  SkinnedMetaballSeed* seed = nullptr;
  SceneObject *root, *a, *a1, *plain, *hidden, *b;

  explicit Tentacle(bool seedBody) {
    seedObject = &t.Create("Seed");
    if (seedBody) seedObject->AddComponent<Rigidbody>().isKinematic = true;
    seed = &seedObject->AddComponent<SkinnedMetaballSeed>();
    seed->skinnedMesh = &seedObject->AddComponent<SkinnedMeshRenderer>();
    seed->Mesh(std::make_shared<Mesh>());  // built already: the set-up keeps these bones
    SceneObject& bones = Child(*seedObject, "Bones", false);
    seed->boneRoot = &bones.transform();
    root = &Child(bones, "Root", true);
    a = &Child(*root, "A", true);
    a1 = &Child(*a, "A1", true);
    plain = &Child(*root, "Plain", false);
    hidden = &Child(*plain, "Hidden", true);
    b = &Child(*root, "B", true);
  }
  SceneObject& Child(SceneObject& parent, const std::string& name, bool cell) {
    SceneObject& o = t.Create(name);
    o.transform().SetParent(&parent.transform(), false);
    o.transform().localPosition(Vector3(0.0f, 0.5f, 0.0f));
    if (cell) o.AddComponent<MetaballCellObject>();
    return o;
  }
};

TEST(TentacleControl, HingesTheCellBonesToTheirParentsAndWeldsTheRoot) {
  for (bool seedBody : {true, false}) {
    SCOPED_TRACE(seedBody ? "seed with a body" : "seed without a body");
    Tentacle s(seedBody);
    TentacleControl& control = s.seedObject->AddComponent<TentacleControl>();
    control.seed = s.seed;
    s.t.Step();

    Rigidbody* rootBody = s.root->GetComponent<Rigidbody>();
    ASSERT_NE(rootBody, nullptr);
    EXPECT_FALSE(rootBody->useGravity);
    const FixedJoint* weld = s.root->GetComponent<FixedJoint>();
    ASSERT_NE(weld, nullptr);
    EXPECT_EQ(weld->connectedBody.get(), s.seedObject->GetComponent<Rigidbody>());
    EXPECT_EQ(s.root->GetComponent<HingeJoint>(), nullptr);

    struct Hinged {
      SceneObject* bone;
      SceneObject* parent;
    };
    for (const Hinged& h : {Hinged{s.a, s.root}, Hinged{s.a1, s.a}, Hinged{s.b, s.root}}) {
      SCOPED_TRACE(h.bone->name);
      ASSERT_NE(h.bone->GetComponent<Rigidbody>(), nullptr);
      EXPECT_FALSE(h.bone->GetComponent<Rigidbody>()->useGravity);
      const HingeJoint* hinge = h.bone->GetComponent<HingeJoint>();
      ASSERT_NE(hinge, nullptr);
      EXPECT_EQ(hinge->connectedBody.get(), h.parent->GetComponent<Rigidbody>());
      EXPECT_TRUE(hinge->useLimits);
      EXPECT_EQ(hinge->limits, (JointLimits{-30.0f, 30.0f}));
      EXPECT_EQ(hinge->axis, Vector3(1.0f, 0.0f, 0.0f));
      EXPECT_EQ(h.bone->GetComponent<FixedJoint>(), nullptr);
    }
    // The bone without a cell object and everything below it stay out of the chain.
    for (SceneObject* left : {s.plain, s.hidden}) {
      EXPECT_EQ(left->GetComponent<Rigidbody>(), nullptr) << left->name;
      EXPECT_EQ(left->GetComponent<HingeJoint>(), nullptr) << left->name;
    }
    // Run again: the components already there are reused, none is added.
    const std::size_t before = s.a->components().size();
    control.SetupPhysicsBones();
    EXPECT_EQ(s.a->components().size(), before);
    EXPECT_EQ(s.root->GetComponents<FixedJoint>().size(), 1u);
  }
}

TEST(TentacleControl, PassesOverBonesMarkedForDestruction) {
  // A rebuild leaves the bones of the build before it under the bone root until the frame
  // ends: the chain is made of the new bones.
  Tentacle s(true);
  SceneObject& bones = s.root->transform().parent()->gameObject();
  SceneObject& fresh = s.Child(bones, "New Root", true);
  SceneObject& freshLink = s.Child(fresh, "New Link", true);
  Object::Destroy(s.root);
  s.seedObject->AddComponent<TentacleControl>().seed = s.seed;
  s.t.Step();
  ASSERT_NE(fresh.GetComponent<FixedJoint>(), nullptr);
  ASSERT_NE(freshLink.GetComponent<HingeJoint>(), nullptr);
  EXPECT_EQ(freshLink.GetComponent<HingeJoint>()->connectedBody.get(), fresh.GetComponent<Rigidbody>());
}

TEST(TentacleControl, BoneRootWithoutCellObjectsGetsNothing) {
  Tentacle s(true);
  s.root->SetActive(false);  // only inactive cell objects remain
  s.seedObject->AddComponent<TentacleControl>().seed = s.seed;
  s.t.Step();
  for (SceneObject* bone : {s.root, s.a, s.a1, s.b}) EXPECT_EQ(bone->GetComponent<Rigidbody>(), nullptr);
}

}  // namespace
}  // namespace sg
