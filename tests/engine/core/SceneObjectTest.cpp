/*
 * Compares activeInHierarchy with a plain walk up the parents after changes to active flags and
 * parents. Each case starts from a fresh chain of four objects and a separate root, reads every
 * flag once, applies its change, and then compares all five objects with the walk.
 */
#include "engine/core/SceneObject.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace sg {
namespace {

// activeInHierarchy walked up the parents on every call, as the cache must give it.
bool ActiveUpToTheRoot(const SceneObject& o) {
  // Starts at the object itself, so its own flag counts as well as those of its ancestors.
  for (const Transform* t = &o.transform(); t != nullptr; t = t->parent())
    if (!t->gameObject().activeSelf()) return false;
  return true;
}

TEST(SceneObject, ActiveInHierarchyFollowsEveryChangeOfFlagOrParent) {
  struct Objects {
    test::TestWorld world;
    // a -> b -> c -> d, and a second root f.
    SceneObject& a = world.Create("a");
    SceneObject& b = Below(&a, "b");
    SceneObject& c = Below(&b, "c");
    SceneObject& d = Below(&c, "d");
    SceneObject& f = world.Create("f");
    SceneObject& Below(SceneObject* parent, const char* name) {
      SceneObject& o = world.Create(name);
      o.transform().SetParent(&parent->transform(), false);
      return o;
    }
  };
  struct Case {
    const char* name;
    std::function<void(Objects&)> change;
  } cases[] = {
      {"deactivate the root", [](Objects& o) { o.a.SetActive(false); }},
      {"deactivate a middle object", [](Objects& o) { o.b.SetActive(false); }},
      {"deactivate and reactivate it",
       [](Objects& o) {
         o.b.SetActive(false);
         // The result is not needed; the read lets the inactive state be cached before b is
         // switched on again, so a missed update would show.
         o.d.activeInHierarchy();
         o.b.SetActive(true);
       }},
      {"move a subtree below an inactive root",
       [](Objects& o) {
         o.f.SetActive(false);
         o.c.transform().SetParent(&o.f.transform(), true);
       }},
      {"move it back out",
       [](Objects& o) {
         o.f.SetActive(false);
         o.c.transform().SetParent(&o.f.transform(), false);
         o.d.activeInHierarchy();
         o.c.transform().SetParent(&o.b.transform(), false);
       }},
      {"make a subtree of an inactive object a root",
       [](Objects& o) {
         o.b.SetActive(false);
         // Once detached, c and d are active again although b stays inactive.
         o.c.transform().SetParent(nullptr, false);
       }},
      {"deactivate an object and its new parent in turn", [](Objects& o) {
         // At the end d has its own flag on but sits below the inactive f, so it must read as
         // inactive.
         o.d.SetActive(false);
         o.d.transform().SetParent(&o.f.transform(), true);
         o.d.SetActive(true);
         o.f.SetActive(false);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Objects o;
    // Besides checking the start state, these reads fill the cache before the change. Without
    // them, a change that failed to refresh cached values could pass.
    for (const SceneObject* x : {&o.d, &o.c, &o.b, &o.a, &o.f}) EXPECT_TRUE(x->activeInHierarchy());
    k.change(o);
    for (const SceneObject* x : {&o.d, &o.c, &o.b, &o.a, &o.f})
      EXPECT_EQ(x->activeInHierarchy(), ActiveUpToTheRoot(*x)) << x->name;
  }
}

}  // namespace
}  // namespace sg
