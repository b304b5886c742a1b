/*
 * Drives a world frame by frame through TestWorld and checks what happens in which frame:
 * component hooks, deferred destruction, scene loads, module events and scripted input. A test
 * sets up objects or makes a request, calls Step so that the frame carries it out, then looks at
 * recorded calls or at what Find still returns. Other tests check hierarchy order, poses and layer
 * masks directly, without stepping.
 */
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "support/SmallStack.h"
#include "support/TestWorld.h"

#include <climits>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

// Records the hooks it receives, with the frame in which they came.
struct Recorder : Component {
  // Keeps only the address of the log, so the vector must outlive the component up to and
  // including its OnDestroy.
  Recorder(std::vector<std::string>& l, std::string t) : log(&l), tag(std::move(t)) {}
  std::vector<std::string>* log;
  std::string tag;
  // The frame number is read when the hook runs. An entry made before the first Step ends in @0,
  // and one made between two steps carries the number of the frame just finished.
  void Note(const char* what) { log->push_back(tag + ":" + what + "@" + std::to_string(Time::frameCount())); }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

TEST(World, LifecycleOrderAndDeferredDestroy) {
  std::vector<std::string> log;  // outlives the world, whose teardown still calls OnDestroy
  test::TestWorld t;
  SceneObject& o = t.Create("a");
  o.AddComponent<Recorder>(log, "a");
  t.Step();  // frame 1: Start then Update
  Object::Destroy(&o);
  EXPECT_EQ(t.world.Find("a"), nullptr) << "Find skips objects whose destruction was requested";
  EXPECT_EQ(o.transform().childCount(), 0);  // still there until the end of the frame
  t.Step();  // frame 2: no Update for a destroyed object; deleted at the end of the frame
  // Destroy was called while the count was still 1, yet both closing hooks carry frame 2: they run
  // when the object is deleted, not when its destruction is requested.
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake@0", "a:OnEnable@0", "a:Start@1", "a:Update@1", "a:OnDisable@2",
                                           "a:OnDestroy@2"}));
}

TEST(World, AwakeAtAddStartBeforeFirstUpdate) {
  std::vector<std::string> log;  // outlives the world, whose teardown still calls OnDestroy
  test::TestWorld t;
  SceneObject& o = t.Create();
  // Made inactive before the component is added, otherwise Awake and OnEnable would run inside
  // AddComponent.
  o.SetActive(false);
  o.AddComponent<Recorder>(log, "r");
  t.Step();
  EXPECT_TRUE(log.empty()) << "an inactive object's components sleep";
  o.SetActive(true);
  t.Step();
  o.SetActive(false);
  // Activation comes between frames, so Awake and OnEnable run inside SetActive with the count
  // still at 1. Start waits for frame 2, just ahead of the first Update. OnDisable runs at once on
  // deactivation, so it also carries 2 without a third step.
  EXPECT_EQ(log, (std::vector<std::string>{"r:Awake@1", "r:OnEnable@1", "r:Start@2", "r:Update@2", "r:OnDisable@2"}));
}

TEST(World, RefsReadNullAfterDestruction) {
  test::TestWorld t;
  SceneObject& parent = t.Create("parent");
  SceneObject& child = t.Create("child");
  child.transform().SetParent(&parent.transform());
  Ref<SceneObject> pr(parent), cr(child);
  Object::Destroy(&parent, 0.5f);
  t.Step(29);  // 29 frames of 1/60 s: not yet due
  EXPECT_TRUE(pr && cr);
  // This brings the total to 31 frames, about 0.517 s. Stopping at 30 would make the result depend
  // on whether thirty rounded steps of 1/60 add up to slightly less than 0.5.
  t.Step(2);
  EXPECT_FALSE(pr);
  EXPECT_FALSE(cr) << "children go with their parent";
}

TEST(World, GetComponentsOwnObjectFirstThenChildrenDepthFirst) {
  test::TestWorld t;
  struct Tagged : Component {
    int id = 0;
  };
  SceneObject& root = t.Create("root");
  SceneObject& a = t.Create("a");
  SceneObject& a1 = t.Create("a1");
  SceneObject& b = t.Create("b");
  a.transform().SetParent(&root.transform());
  a1.transform().SetParent(&a.transform());
  b.transform().SetParent(&root.transform());
  // The components are added in the reverse of the expected order, so 1, 2, 3, 4 can come only
  // from walking the hierarchy.
  b.AddComponent<Tagged>().id = 4;
  a1.AddComponent<Tagged>().id = 3;
  a.AddComponent<Tagged>().id = 2;
  root.AddComponent<Tagged>().id = 1;
  std::vector<int> ids;
  for (Tagged* c : root.GetComponentsInChildren<Tagged>()) ids.push_back(c->id);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  // Switching a off also hides a1 below it, which is why both 2 and 3 drop out.
  a.SetActive(false);
  ids.clear();
  for (Tagged* c : root.GetComponentsInChildren<Tagged>()) ids.push_back(c->id);
  EXPECT_EQ(ids, (std::vector<int>{1, 4}));
  // With true, inactive objects are included, so all four are found again.
  EXPECT_EQ(root.GetComponentsInChildren<Tagged>(true).size(), 4u);
  // The search begins at the object itself, so a1 finds its own 3 before the 2 of its parent.
  EXPECT_EQ(a1.GetComponentInParent<Tagged>()->id, 3);
}

TEST(World, TransformHierarchyKeepsWorldPose) {
  test::TestWorld t;
  SceneObject& p = t.Create("p");
  SceneObject& c = t.Create("c");
  p.transform().position({1, 2, 3});
  p.transform().eulerAngles({0, 90, 0});
  p.transform().localScale({2, 2, 2});
  c.transform().position({1, 2, 5});
  // The child sits 2 units along world z from the parent. Keeping its world pose turns that offset
  // into -2 along local x, and the parent's scale of 2 halves it to -1. The same scale leaves the
  // child a local scale of 1 / 2 = 0.5.
  c.transform().SetParent(&p.transform(), true);
  EXPECT_NEAR(c.transform().position().z, 5.0f, 1e-5f);
  EXPECT_NEAR(c.transform().localPosition().x, -1.0f, 1e-5f);  // +z world is -x local after a right turn
  EXPECT_NEAR(c.transform().localScale().x, 0.5f, 1e-5f);
  // With false the local numbers stay as they are, so the local x of -1 becomes the world x.
  c.transform().SetParent(nullptr, false);
  EXPECT_NEAR(c.transform().position().x, -1.0f, 1e-5f);
}

// A chain of 100,000 objects kept across a scene load and torn down with the world, on a small
// stack: moving the chain between scenes and destroying it may not recurse over it.
void KeepAndTearDownALongChain() {
  constexpr int kObjects = 100000;
  test::TestWorld t;
  SceneObject& other = t.Create("other");
  SceneObject& root = t.Create("root");
  Transform* tip = &root.transform();
  // Counting starts at 1 because the root is already one of the kObjects.
  for (int i = 1; i < kObjects; ++i) {
    SceneObject& link = t.Create("link");
    link.transform().SetParent(tip, false);
    tip = &link.transform();
  }
  SceneObject& last = t.Create("last");
  SceneManager::DontDestroyOnLoad(root);
  const auto& kept = t.world.persistentScene().objects();
  ASSERT_EQ(kept.size(), static_cast<size_t>(kObjects));
  EXPECT_EQ(kept.front().get(), &root);
  EXPECT_EQ(&kept.back()->transform(), tip) << "in pre-order";
  EXPECT_EQ(tip->gameObject().scene(), &t.world.persistentScene());
  // These two were created before and after the chain, so they show that taking it out of the
  // middle keeps the order of the rest.
  const auto& left = SceneManager::GetActiveScene().objects();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].get(), &other);
  EXPECT_EQ(left[1].get(), &last);
  Object::Destroy(&root);
  t.Step();
  EXPECT_TRUE(t.world.persistentScene().objects().empty());
}

TEST(World, ALongChainMovesBetweenScenesAndGoesWithoutRecursion) { test::OnASmallStack(KeepAndTearDownALongChain); }

TEST(World, SceneLoadsAtNextFrameAndKeepsPersistentObjects) {
  test::TestWorld t;
  std::vector<std::string> built;
  // The order of adding gives the build indices: A is 0 and B is 1.
  for (const char* name : {"A", "B"})
    t.world.buildList().Add(name, [&built, name](World& w, Scene&) -> Result<void> {
      built.push_back(name);
      w.CreateObject(std::string("in") + name);
      return {};
    });
  t.world.LoadScene("A");
  // LoadScene only records the request; the builder runs inside the next Step.
  EXPECT_EQ(built.size(), 0u);
  t.Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
  SceneObject& keep = t.Create("keep");
  SceneManager::DontDestroyOnLoad(keep);
  LogCapture capture;
  EXPECT_FALSE(t.world.LoadScene("Nope"));
  for (const int index : {2, 7, -1, INT_MAX}) EXPECT_FALSE(t.world.LoadScene(index)) << index;  // two scenes: 0, 1
  // One error for the unknown name and one for each of the four indices.
  EXPECT_EQ(capture.texts(LogLevel::Error).size(), 5u);
  t.world.LoadScene(1);
  t.Step();
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
  EXPECT_EQ(t.world.Find("inA"), nullptr);
  EXPECT_NE(t.world.Find("inB"), nullptr);
  EXPECT_NE(t.world.Find("keep"), nullptr);
}

// Start-up hooks run once, in the order added, before the first scene is built; modules' event
// delivery comes after the frame's input and before Update.
TEST(World, StartupHooksRunOnceBeforeTheFirstSceneAndEventsAfterInput) {
  struct EventSource : WorldModule {
    std::vector<std::string>* order = nullptr;
    // The button state is read while events are delivered, so "held" shows that the frame's input
    // was already applied.
    void DispatchEvents(World& w) override {
      order->push_back(std::string("events ") + (w.input().GetMouseButton(0) ? "held" : "up"));
    }
  };
  struct Updater : Component {
    std::vector<std::string>* order = nullptr;
    void Update() override { order->push_back("update"); }
  };
  test::TestWorld t;
  std::vector<std::string> order;
  t.world.AddStartupHook([&] { order.push_back("hook 1"); });
  t.world.AddStartupHook([&] { order.push_back("hook 2"); });
  t.world.buildList().Add("A", [&](World& w, Scene&) -> Result<void> {
    order.push_back("build");
    // The pointer is set during the build, which ends before the same frame's Update uses it.
    w.CreateObject("a").AddComponent<Updater>().order = &order;
    return {};
  });
  t.world.GetOrAddModule<EventSource>().order = &order;
  // The pointer goes down in frame 1 and is never released, so both frames report it as held.
  auto script = ScriptedInput::FromString(R"({"events": [{"frame": 1, "pointer": "down", "x": 1, "y": 1}]})");
  ASSERT_FALSE(script.HasError()) << script.GetError();
  t.world.SetInputSource(std::make_unique<ScriptedInput>(std::move(script).Get()));
  t.world.LoadScene("A");
  t.Step();
  t.world.LoadScene("A");
  t.Step();
  // The first five entries belong to frame 1 and the last three to frame 2. The second load builds
  // the scene again but runs no hook.
  EXPECT_EQ(order, (std::vector<std::string>{"hook 1", "hook 2", "build", "events held", "update", "build",
                                             "events held", "update"}));
}

TEST(World, FailedSceneBuildLeavesRunningSceneAlone) {
  test::TestWorld t;
  t.world.buildList().Add("good", [](World& w, Scene&) -> Result<void> {
    w.CreateObject("g");
    return {};
  });
  t.world.buildList().Add("bad", [](World& w, Scene&) -> Result<void> {
    w.CreateObject("half");
    // An object has already been created when the builder fails, so the world has to discard a
    // partly built scene and not just skip an empty one.
    return Failure{"broken"};
  });
  t.world.LoadScene("good");
  t.Step();
  LogCapture capture;
  // The name is registered, so the failure appears only when the builder runs in the next Step.
  t.world.LoadScene("bad");
  t.Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "good");
  EXPECT_NE(t.world.Find("g"), nullptr);
  EXPECT_EQ(t.world.Find("half"), nullptr);
  EXPECT_EQ(capture.Count(LogLevel::Error, "broken"), 1);
}

TEST(World, LayersByName) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("no such layer"), -1);
  // An unknown name adds no bit to the mask, although NameToLayer gives -1 for it.
  EXPECT_EQ(LayerMask::GetMask({"no such layer"}), 0);
  // Each known name sets the bit at its layer number; Default is layer 0, hence the 1.
  EXPECT_EQ(LayerMask::GetMask({"Default", "Metaball"}), 1 | (1 << LayerMask::NameToLayer("Metaball")));
}

}  // namespace
}  // namespace sg

namespace sg {
namespace {

// Scripted input reaches Update in the frame its event names, and its edge lasts that frame.
TEST(World, ScriptedInputDrivesTheFrameItNames) {
  struct Watcher : Component {
    std::vector<int> downFrames, heldFrames;
    void Update() override {
      if (Input::GetMouseButtonDown(0)) downFrames.push_back(Time::frameCount());
      if (Input::GetMouseButton(0)) heldFrames.push_back(Time::frameCount());
    }
  };
  test::TestWorld t;
  auto loaded = ScriptedInput::FromString(
      R"({"events":[{"frame":2,"pointer":"down","x":10,"y":20},{"frame":4,"pointer":"up"}]})");
  ASSERT_TRUE(loaded.IsValid()) << loaded.GetError();
  t.world.SetInputSource(std::make_unique<ScriptedInput>(std::move(loaded).Get()));
  Watcher& w = t.Create().AddComponent<Watcher>();
  t.Step(5);
  EXPECT_EQ(w.downFrames, std::vector<int>{2});
  // The release is applied before the Update of frame 4, so that frame no longer counts as held.
  EXPECT_EQ(w.heldFrames, (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace sg
