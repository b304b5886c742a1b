#include "engine/core/Transform.h"

#include "engine/core/EngineContext.h"
#include "engine/math/Matrix.h"
#include "engine/math/Rotation.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sg {
namespace {

// The world pose folded from the root down on every call, as the cache must give it: the
// same products in the same order, so the results agree bit for bit.
struct WorldPose {
  Matrix4x4 matrix;
  Quaternion rotation;
  Vector3 scale;
  Vector3 position;
};

WorldPose FoldedFromTheRoot(const Transform& t) {
  std::vector<const Transform*> chain;
  for (const Transform* c = &t; c != nullptr; c = c->parent()) chain.push_back(c);
  const Transform& top = *chain.back();
  WorldPose w{Mat::TRS(top.localPosition(), top.localRotation(), top.localScale()), top.localRotation(),
              top.localScale(), top.localPosition()};
  for (size_t i = chain.size() - 1; i-- > 0;) {
    const Transform& c = *chain[i];
    w.position = Mat::MultiplyPoint3x4(w.matrix, c.localPosition());
    w.matrix = w.matrix * Mat::TRS(c.localPosition(), c.localRotation(), c.localScale());
    w.rotation = w.rotation * c.localRotation();
    w.scale = w.scale * c.localScale();
  }
  return w;
}

void ExpectFreshWorldPose(const Transform& t) {
  SCOPED_TRACE(t.gameObject().name);
  const WorldPose expected = FoldedFromTheRoot(t);
  EXPECT_EQ(t.localToWorldMatrix(), expected.matrix);
  EXPECT_EQ(t.worldToLocalMatrix(), glm::inverse(expected.matrix));
  EXPECT_EQ(t.rotation(), expected.rotation);
  EXPECT_EQ(t.lossyScale(), expected.scale);
  EXPECT_EQ(t.position(), expected.position);
}

// a -> b -> c -> d, b -> e, and a second root f, each posed off the identity.
struct Hierarchy {
  test::TestWorld world;
  Transform& a = Make("a", nullptr, {1, 2, 3}, {0, 30, 0}, {1, 1, 1});
  Transform& b = Make("b", &a, {0, 1, 0}, {10, 0, 20}, {2, 2, 2});
  Transform& c = Make("c", &b, {0.5f, 0, 1}, {0, 45, 5}, {1, 0.5f, 1});
  Transform& d = Make("d", &c, {0, 0, 2}, {15, 15, 0}, {1, 1, 1});
  Transform& e = Make("e", &b, {-1, 0, 0}, {0, 0, 90}, {1, 1, 3});
  Transform& f = Make("f", nullptr, {-4, 0, 2}, {0, 0, 0}, {0.5f, 0.5f, 0.5f});

  Transform& Make(const char* name, Transform* parent, const Vector3& position, const Vector3& euler,
                  const Vector3& scale) {
    Transform& made = world.Create(name).transform();
    made.SetParent(parent, false);
    made.localPosition(position);
    made.localEulerAngles(euler);
    made.localScale(scale);
    return made;
  }
  /// Every transform still in the hierarchy, the deepest first (so a stale parent would show).
  std::vector<const Transform*> All() const {
    std::vector<const Transform*> out;
    for (const Transform* x : {&d, &c, &e, &b, &a, &f}) out.push_back(x);
    return out;
  }
};

TEST(Transform, EveryChangeOfPoseOrParentReachesTheWholeSubtree) {
  struct Case {
    const char* name;
    std::function<void(Hierarchy&)> change;
  } cases[] = {
      {"move the root", [](Hierarchy& h) { h.a.localPosition({7, 0, 0}); }},
      {"turn a middle transform", [](Hierarchy& h) { h.b.localRotation(Rot::Euler(0, 0, 40)); }},
      {"turn it by Euler angles", [](Hierarchy& h) { h.b.localEulerAngles({5, 6, 7}); }},
      {"scale it", [](Hierarchy& h) { h.b.localScale({1, 3, 1}); }},
      {"set its world position", [](Hierarchy& h) { h.b.position({0, 0, 0}); }},
      {"set its world rotation", [](Hierarchy& h) { h.b.rotation(Rot::Euler(0, 90, 0)); }},
      {"set its world Euler angles", [](Hierarchy& h) { h.b.eulerAngles({0, 0, 45}); }},
      {"translate it", [](Hierarchy& h) { h.b.Translate({1, 1, 1}); }},
      {"rotate it in world space", [](Hierarchy& h) { h.b.Rotate({0, 1, 0}, 30, Space::World); }},
      {"rotate it in its own space", [](Hierarchy& h) { h.b.Rotate({10, 0, 0}); }},
      {"rotate it about a point", [](Hierarchy& h) { h.b.RotateAround({1, 1, 1}, {0, 0, 1}, 60); }},
      {"turn it to look at a point", [](Hierarchy& h) { h.b.LookAt({5, 5, 5}); }},
      {"reparent a subtree keeping its world pose", [](Hierarchy& h) { h.c.SetParent(&h.f, true); }},
      {"reparent a subtree keeping its local pose", [](Hierarchy& h) { h.c.SetParent(&h.f, false); }},
      {"make a subtree a root", [](Hierarchy& h) { h.c.SetParent(nullptr, false); }},
      {"reparent under a moved parent, then move it again",
       [](Hierarchy& h) {
         h.f.localPosition({3, 3, 3});
         h.c.SetParent(&h.f, true);
         h.f.localRotation(Rot::Euler(0, 0, 30));
       }},
      {"move the old parent after a reparent",
       [](Hierarchy& h) {
         h.c.SetParent(&h.f, true);
         h.b.localPosition({9, 9, 9});
         h.f.localScale({2, 2, 2});
       }},
      {"move a root that a subtree was moved into", [](Hierarchy& h) {
         h.e.SetParent(&h.d, true);
         h.a.localScale({1, 2, 1});
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Hierarchy h;
    for (const Transform* t : h.All()) t->localToWorldMatrix();  // every cache filled
    k.change(h);
    for (const Transform* t : h.All()) ExpectFreshWorldPose(*t);
  }
}

TEST(Transform, SetParentKeepingTheWorldPoseKeepsItAndDestroyLeavesTheRestFresh) {
  Hierarchy h;
  const Vector3 before = h.d.position();
  h.c.SetParent(&h.f, true);
  EXPECT_NEAR(glm::distance(h.d.position(), before), 0.0f, 1e-5f);

  // Destruction is deferred: the object still moves with its parent until the frame ends.
  Object::Destroy(&h.d.gameObject());
  h.c.localPosition({0, 4, 0});
  ExpectFreshWorldPose(h.d);
  h.world.Step();
  ExpectFreshWorldPose(h.c);
  Object::DestroyImmediate(&h.b.gameObject());  // takes e with it
  h.a.localPosition({0, -1, 0});
  for (const Transform* t : {&h.a, &h.c, &h.f}) ExpectFreshWorldPose(*t);
  EXPECT_EQ(h.a.childCount(), 0);
}

TEST(Transform, SetParentRefusesACycle) {
  Hierarchy h;
  // Below e a chain of 40 links, below d 40 children: longer walks than the inline stack holds.
  Transform* tip = &h.e;
  for (int i = 0; i < 40; ++i) tip = &h.Make("link", tip, {0, 0, 1}, {0, 0, 0}, {1, 1, 1});
  Transform* lastChild = nullptr;
  for (int i = 0; i < 40; ++i) lastChild = &h.Make("child", &h.d, {1, 0, 0}, {0, 0, 0}, {1, 1, 1});
  for (Transform* below : {&h.b, &h.c, &h.d, &h.e, tip, lastChild}) {
    SCOPED_TRACE(below->gameObject().name);
    h.b.SetParent(below, true);
    EXPECT_EQ(h.b.parent(), &h.a);
  }
  // Outside the subtree: taken, whether the walk up from the new parent or the one down the
  // moved subtree ends first.
  h.f.SetParent(tip, true);
  EXPECT_EQ(h.f.parent(), tip);
  h.c.SetParent(tip, true);
  EXPECT_EQ(h.c.parent(), tip);
}

// A chain built link by link the way the skinned build makes bones: each new transform goes
// below the last one keeping its world pose, and its world-to-local matrix is read. Each link
// costs one world pose however deep it hangs; moving the root makes the whole chain stale once.
TEST(Transform, AChainCostsOneWorldPosePerLink) {
  constexpr int kLinks = 20000;
  constexpr float kTolerance = 1e-2f;  // round trips through 20,000 matrix products
  test::TestWorld t;
  std::int64_t& updates = EngineContext::Current().worldPoseUpdates;
  Transform& root = t.Create("root").transform();
  Transform* tip = &root;
  root.localToWorldMatrix();
  const std::int64_t atStart = updates;
  for (int i = 1; i < kLinks; ++i) {
    Transform& link = t.Create("link").transform();
    link.localPosition({0, 0, static_cast<float>(i)});
    link.localRotation(Rot::Euler(0, 1, 0));
    link.SetParent(tip, true);
    link.worldToLocalMatrix();
    tip = &link;
  }
  EXPECT_EQ(updates - atStart, kLinks - 1);
  EXPECT_NEAR(tip->position().z, static_cast<float>(kLinks - 1), kTolerance);

  root.localPosition({0, 1, 0});
  const std::int64_t beforeRead = updates;
  EXPECT_NEAR(tip->position().y, 1.0f, kTolerance);
  EXPECT_EQ(updates - beforeRead, kLinks - 1) << "every transform above the tip, once";
  tip->rotation();
  EXPECT_EQ(updates - beforeRead, kLinks) << "and the tip";
  tip->lossyScale();
  tip->parent()->rotation();
  EXPECT_EQ(updates - beforeRead, kLinks) << "then all from the cache";
}

}  // namespace
}  // namespace sg
