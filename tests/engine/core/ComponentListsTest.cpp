// The world's lists of cameras, lights, renderers, particle systems and canvases against the
// walk of the active components they stand for: scenes built so that the order in which the
// components were listed differs from the walk's order (objects made in one order and given
// components in another, reparented, moved between scenes, toggled, destroyed or made during a
// frame, a scene load), checked after the set-up and inside every frame's render.
#include "engine/core/SceneManager.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Canvas.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/MeshRenderer.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

using test::PrintTo;

std::string Label(const Component& c) { return c.gameObject().name + "." + c.TypeName(); }

template <class T>
void ExpectListFollowsTheWalk(World& w, const std::string& when) {
  std::vector<const Component*> listed, walked;
  w.ForEachListed<T>([&](T& c) { listed.push_back(&c); });
  w.ForEachActiveComponent([&](Component& c) {
    if (dynamic_cast<T*>(&c) != nullptr) walked.push_back(&c);
  });
  std::vector<std::string> listedLabels, walkedLabels;
  for (const Component* c : listed) listedLabels.push_back(Label(*c));
  for (const Component* c : walked) walkedLabels.push_back(Label(*c));
  EXPECT_EQ(listedLabels, walkedLabels) << when;
  EXPECT_EQ(listed, walked) << when;
}

void ExpectListsFollowTheWalk(World& w, const std::string& when) {
  ExpectListFollowsTheWalk<Camera>(w, when);
  ExpectListFollowsTheWalk<Light>(w, when);
  ExpectListFollowsTheWalk<Renderer>(w, when);
  ExpectListFollowsTheWalk<ParticleSystem>(w, when);
  ExpectListFollowsTheWalk<Canvas>(w, when);
}

// Where the renderer reads the lists: inside the frame, after LateUpdate.
struct CheckAtRender : WorldModule {
  void Render(World& w) override { ExpectListsFollowTheWalk(w, "in frame " + std::to_string(w.clock().frameCount)); }
};

// On frame 2: destroys "gone" and the parent "tree" (its child's renderer still counts until the
// end of the frame), makes "made" with a renderer, gives the earlier "early" one, switches the
// renderer of "off" off and the light of "on" on.
struct Churn : Component {
  void Update() override {
    if (Time::frameCount() != 2) return;
    World& w = *World::current();
    Object::Destroy(w.Find("gone"));
    Object::Destroy(w.Find("tree"));
    w.CreateObject("made").AddComponent<MeshRenderer>();
    w.Find("early")->AddComponent<MeshRenderer>();
    w.Find("off")->GetComponent<MeshRenderer>()->enabled(false);
    w.Find("on")->GetComponent<Light>()->enabled(true);
  }
};

struct ListCase {
  const char* name;
  void (*build)(test::TestWorld& t);
  int frames;
  std::vector<std::string> walk;  ///< the listed components a walk meets at the end
};

const ListCase kCases[] = {
    {"ComponentsAddedInAnotherOrderThanTheirObjectsWereMade",
     [](test::TestWorld& t) {
       SceneObject& a = t.Create("a");
       SceneObject& b = t.Create("b");
       SceneObject& c = t.Create("c");
       c.AddComponent<Light>();
       b.AddComponent<Camera>();  // two cameras of the same depth, and two lights
       a.AddComponent<Camera>();
       b.AddComponent<MeshRenderer>();
       c.AddComponent<Canvas>();
       a.AddComponent<Light>();
       a.AddComponent<ParticleSystem>();
       b.AddComponent<Canvas>();
     },
     1,
     {"a.Camera", "a.Light", "a.ParticleSystem", "b.Camera", "b.MeshRenderer", "b.Canvas", "c.Light", "c.Canvas"}},
    {"ALaterObjectParentedFirstKeepsItsPlace",
     [](test::TestWorld& t) {
       SceneObject& p = t.Create("p");
       SceneObject& q = t.Create("q");
       SceneObject& late = t.Create("late");
       late.AddComponent<MeshRenderer>();
       q.AddComponent<MeshRenderer>();
       p.AddComponent<MeshRenderer>();
       late.transform().SetParent(&p.transform());
       q.transform().SetParent(&late.transform());
     },
     1,
     {"p.MeshRenderer", "q.MeshRenderer", "late.MeshRenderer"}},
    {"MovesIntoThePersistentSceneAndOut",
     [](test::TestWorld& t) {
       SceneObject& a = t.Create("a");
       SceneObject& b = t.Create("b");
       SceneObject& keep = t.Create("keep");
       SceneObject& c = t.Create("c");
       SceneObject& z = t.Create("z");
       for (SceneObject* o : {&z, &c}) o->AddComponent<Camera>();
       keep.AddComponent<Light>();
       keep.AddComponent<Camera>();
       b.AddComponent<MeshRenderer>();
       a.AddComponent<Camera>();
       SceneManager::DontDestroyOnLoad(c);
       SceneManager::DontDestroyOnLoad(keep);       // after c, though made before it
       b.transform().SetParent(&keep.transform());  // into the persistent scene, after keep
       t.Step();
       ExpectListsFollowTheWalk(t.world, "with c, keep and b kept");
       c.transform().SetParent(&a.transform());  // back into the active scene, after z
     },
     1,
     {"keep.Light", "keep.Camera", "b.MeshRenderer", "a.Camera", "z.Camera", "c.Camera"}},
    {"SwitchedOffAndOn",
     [](test::TestWorld& t) {
       SceneObject& a = t.Create("a");
       SceneObject& b = t.Create("b");
       SceneObject& c = t.Create("c");
       SceneObject& p = t.Create("p");
       SceneObject& child = t.Create("child");
       SceneObject& s = t.Create("s");
       s.SetActive(false);
       s.AddComponent<MeshRenderer>();  // asleep: not listed until s wakes, last
       for (SceneObject* o : {&c, &b, &a}) o->AddComponent<Light>();
       child.AddComponent<MeshRenderer>();
       child.transform().SetParent(&p.transform());
       a.GetComponent<Light>()->enabled(false);
       b.SetActive(false);
       c.GetComponent<Light>()->enabled(false);
       t.Step();
       ExpectListsFollowTheWalk(t.world, "with every light off");
       b.SetActive(true);
       c.GetComponent<Light>()->enabled(true);
       p.SetActive(false);
       s.SetActive(true);
     },
     1,
     {"b.Light", "c.Light", "s.MeshRenderer"}},
    {"SwitchedWhileACloneIsBuilt",
     [](test::TestWorld& t) {
       SceneObject& a = t.Create("a");
       SceneObject& b = t.Create("b");
       b.AddComponent<Light>();
       a.AddComponent<Light>();
       // Inside a build the switches deliver no hooks; the lists follow the flags all the same.
       t.world.BeginBuild();
       a.SetActive(false);
       b.GetComponent<Light>()->enabled(false);
       t.Create("clone").AddComponent<MeshRenderer>();
       ExpectListsFollowTheWalk(t.world, "while building");
       t.world.EndBuild();
       t.Step();
       ExpectListsFollowTheWalk(t.world, "with a inactive");
       a.SetActive(true);
     },
     1,
     {"a.Light", "clone.MeshRenderer"}},
    {"DestroyedMadeAndSwitchedDuringAFrame",
     [](test::TestWorld& t) {
       t.Create("churn").AddComponent<Churn>();
       SceneObject& early = t.Create("early");
       SceneObject& gone = t.Create("gone");
       SceneObject& tree = t.Create("tree");
       SceneObject& leaf = t.Create("leaf");
       SceneObject& off = t.Create("off");
       SceneObject& on = t.Create("on");
       on.AddComponent<Light>().enabled(false);
       off.AddComponent<MeshRenderer>();
       leaf.AddComponent<MeshRenderer>();
       leaf.transform().SetParent(&tree.transform());
       gone.AddComponent<MeshRenderer>();
       early.AddComponent<Light>();
     },
     3,
     {"early.Light", "early.MeshRenderer", "on.Light", "made.MeshRenderer"}},
    {"ASceneLoadKeepsThePersistentObjectsFirst",
     [](test::TestWorld& t) {
       t.world.buildList().Add("Level", [](World& w, Scene&) -> Result<void> {
         SceneObject& x = w.CreateObject("x");
         SceneObject& y = w.CreateObject("y");
         y.AddComponent<MeshRenderer>();  // woken at the end of the build in this order
         x.AddComponent<MeshRenderer>();
         x.AddComponent<Camera>();
         return {};
       });
       t.Create("old").AddComponent<Light>();
       SceneManager::DontDestroyOnLoad(t.Create("pad"));  // keep's number is above x's
       SceneObject& keep = t.Create("keep");
       keep.AddComponent<Camera>();
       SceneManager::DontDestroyOnLoad(keep);
       t.Create("later").AddComponent<Camera>();
       t.world.LoadScene("Level");
     },
     2,
     {"keep.Camera", "x.MeshRenderer", "x.Camera", "y.MeshRenderer"}},
};

class ComponentListsTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ComponentListsTest, ReadsGiveTheWalksMembersInItsOrder) {
  const ListCase& c = GetParam();
  test::TestWorld t;
  t.world.GetOrAddModule<CheckAtRender>();
  c.build(t);
  ExpectListsFollowTheWalk(t.world, "after the set-up");
  t.Step(c.frames);
  ExpectListsFollowTheWalk(t.world, "at the end");
  std::vector<std::string> walk;
  t.world.ForEachActiveComponent([&](Component& comp) {
    if (comp.listedAs() != nullptr) walk.push_back(Label(comp));
  });
  EXPECT_EQ(walk, c.walk) << "the case sets up what it says";
}

INSTANTIATE_TEST_SUITE_P(Scenes, ComponentListsTest, ::testing::ValuesIn(kCases), test::CaseName());

}  // namespace
}  // namespace sg
