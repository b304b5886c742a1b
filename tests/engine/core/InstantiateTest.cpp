/*
 * Checks how Instantiate copies an object tree: references between parts of the tree must point
 * into the copy, while references to objects outside it stay as they were. The fixture builds a
 * three-level tree whose Probe and Sensors refer to each other in several ways, and the tests copy
 * it or a part of it. They also cover when copied components wake and start, and that one
 * unregistered component stops the whole copy without leaving objects behind.
 */
#include <gtest/gtest.h>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "support/FieldComponents.h"
#include "support/TestWorld.h"

namespace sg {
namespace {

using test::Probe;
using test::Sensor;

// Members are initialised in declaration order, so the world, objects and components at the bottom
// exist before the constructor body links them.
struct InstantiateTest : ::testing::Test {
  InstantiateTest() {
    test::RegisterFieldComponents(t.world.componentRegistry());
    // outside <- root (Probe) -> child (Sensor, Sensor) -> grandchild
    root.transform().position({1, 0, 0});
    child.transform().SetParent(&root.transform());
    child.transform().localPosition({0, 2, 0});
    grandchild.transform().SetParent(&child.transform());
    grandchild.SetActive(false);
    probe.target = &outside;
    probe.slime = &child.transform();
    probe.sensor = s0;
    probe.gateList = {&root, &outside, &grandchild, nullptr};
    // Reversed against their order on the object, so a copy that merely listed the child's sensors
    // in order would fail.
    probe.sensors = {s1, s0};
    probe._brushHistory.resize(2);
    probe._brushHistory[1].at = &grandchild.transform();
    probe._brushHistory[1].length = 7.0f;
    probe.effect = {"", &grandchild};
    probe.speed = 1.5f;
    s0->owner = &probe;
    s1->enabled(false);
    // Lets the originals wake and start before a test copies them.
    t.Step();
  }
  test::TestWorld t;
  SceneObject& outside = t.Create("outside");
  SceneObject& root = t.Create("root");
  SceneObject& child = t.Create("child");
  SceneObject& grandchild = t.Create("grandchild");
  Probe& probe = root.AddComponent<Probe>();
  Sensor* s0 = &child.AddComponent<Sensor>();
  Sensor* s1 = &child.AddComponent<Sensor>();
};

TEST_F(InstantiateTest, DeepCopyMapsInnerReferencesAndKeepsOuterOnes) {
  // The given position replaces the root's own {1, 0, 0}, while the child keeps its local {0, 2,
  // 0}.
  SceneObject* copy = Instantiate(root, {5, 0, 0}, Rot::Euler(0, 90, 0), &outside.transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "root");
  EXPECT_EQ(copy->transform().parent(), &outside.transform());
  EXPECT_NEAR(copy->transform().position().x, 5.0f, 1e-5f);
  EXPECT_NEAR(copy->transform().eulerAngles().y, 90.0f, 1e-3f);
  Transform* cchild = copy->transform().GetChild(0);
  ASSERT_NE(cchild, nullptr);
  EXPECT_NE(cchild, &child.transform());
  EXPECT_EQ(cchild->localPosition(), Vector3(0, 2, 0));
  SceneObject& cgrand = cchild->GetChild(0)->gameObject();
  EXPECT_FALSE(cgrand.activeSelf());

  const Probe& p = *copy->GetComponent<Probe>();
  const std::vector<Sensor*> cs = cchild->gameObject().GetComponents<Sensor>();
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(p.speed, 1.5f);
  EXPECT_EQ(p.target.get(), &outside) << "outside the tree: kept";
  EXPECT_EQ(p.slime.get(), cchild);
  EXPECT_EQ(p.sensor.get(), cs[0]);
  EXPECT_EQ(p.gateList, (std::vector<Ref<SceneObject>>{copy, &outside, &cgrand, nullptr}));
  EXPECT_EQ(p.sensors, (std::vector<Ref<Sensor>>{cs[1], cs[0]}));
  ASSERT_EQ(p._brushHistory.size(), 2u);
  EXPECT_EQ(p._brushHistory[1].at.get(), &cgrand.transform());
  EXPECT_EQ(p._brushHistory[1].length, 7.0f);
  EXPECT_EQ(p.effect.get(), &cgrand);
  EXPECT_EQ(cs[0]->owner.get(), &p);
  EXPECT_FALSE(cs[1]->enabled());
  EXPECT_EQ(probe.slime.get(), &child.transform()) << "the original is untouched";
}

TEST_F(InstantiateTest, CopiesWakeLikeNewComponents) {
  // From inside a frame (as game code does): Awake once the whole copy exists, Start before
  // the copy's first Update, in the next frame.
  struct Spawner : Component {
    SceneObject* original = nullptr;
    Component* copy = nullptr;
    int awakesOnReturn = -1;
    void Update() override {
      // Spawns once only; without this, later frames would make further copies.
      if (copy != nullptr) return;
      auto* s = original->GetComponent<Sensor>();
      // Given a component, Instantiate copies the object it sits on and returns the Sensor of the
      // copy.
      Sensor* c = Instantiate(*s, {0, 0, 0}, Rot::identity);
      copy = c;
      awakesOnReturn = c->awakes;
    }
  };
  Spawner& spawner = outside.AddComponent<Spawner>();
  spawner.original = &child;
  t.Step();
  auto* copy = dynamic_cast<Sensor*>(spawner.copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(&copy->gameObject(), &child);
  EXPECT_EQ(copy->gameObject().name, "child");
  EXPECT_EQ(spawner.awakesOnReturn, 1) << "awake when Instantiate returns";
  // The copy was made during this frame's Update, so its Start is still to come.
  EXPECT_EQ(copy->starts, 0);
  t.Step();
  EXPECT_EQ(copy->starts, 1);
  EXPECT_EQ(copy->awakes, 1);
}

TEST_F(InstantiateTest, UnregisteredComponentRefusesTheWholeCopy) {
  struct Unlisted : Component {
    std::string TypeName() const override { return "Unlisted"; }
  };
  struct Impostor : Sensor {};  // a Sensor by name only
  grandchild.AddComponent<Unlisted>();
  child.AddComponent<Impostor>();
  const size_t before = t.world.activeScene().objects().size();
  LogCapture log;
  EXPECT_EQ(Instantiate(root), nullptr);
  // The impostor inherits the type name 'Sensor', yet the registered Sensor does not cover it: the
  // match is on the real type, not the name.
  EXPECT_EQ(log.Count(LogLevel::Error, "component 'Sensor' on object \"child\" is not registered"), 1);
  // Takes away the impostor, added last, so that the next attempt gets as far as the grandchild.
  Object::DestroyImmediate(child.GetComponents<Sensor>().back());
  EXPECT_EQ(Instantiate(root), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, "component 'Unlisted' on object \"grandchild\" is not registered"), 1);
  EXPECT_EQ(t.world.activeScene().objects().size(), before);
  EXPECT_EQ(Instantiate(ObjectTemplate{}), nullptr);
}

}  // namespace
}  // namespace sg
