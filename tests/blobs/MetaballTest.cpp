// The draggable metaball: the neighbour table, moveNode's pulling and refusals, and the drag
// routine with a real seed rebuilding the blob and real node colliders on "Metaball".
#include "blobs/Metaball.h"
#include "blobs/BlobWorld.h"
#include "engine/core/Layers.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/physics/SphereCollider.h"
#include "metaball/model/MetaballNode.h"
#include "metaball/model/MetaballRootNode.h"
#include "metaball/model/StaticMetaballSeed.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace sg {
namespace {

using NodeList = std::vector<std::pair<std::string, Vector3>>;

// A blob object with a static seed and a Metaball over named nodes, in a blob world.
struct Blob {
  Blob(const NodeList& nodes, const Vector3& blobAt = Vector3(0.0f)) {
    SceneObject& o = w.t.Create("Blob");
    o.transform().position(blobAt);
    MeshFilter& filter = o.AddComponent<MeshFilter>();
    SceneObject& bones = w.t.Create("Bones");
    bones.transform().SetParent(&o.transform(), false);
    // The node root is a node too: kept 2 units behind the blob, out of every node's reach.
    SceneObject& root = w.t.Create("Nodes");
    root.transform().SetParent(&o.transform(), false);
    root.transform().localPosition(Vector3(0.0f, 0.0f, 2.0f));
    seed = &o.AddComponent<StaticMetaballSeed>();
    seed->meshFilter = &filter;
    seed->boneRoot = &bones.transform();
    seed->sourceRoot = &root.AddComponent<MetaballRootNode>();
    seed->gridSize = 0.1f;
    for (const auto& [name, at] : nodes) {
      SceneObject& n = w.t.Create(name);
      n.layer = LayerMask::NameToLayer("Metaball");
      n.transform().SetParent(&root.transform(), false);
      n.transform().position(at);
      n.AddComponent<MetaballNode>().baseRadius = 0.3f;
      n.AddComponent<SphereCollider>().radius = 0.1f;
      byName[name] = &n;
    }
    metaball = &o.AddComponent<Metaball>();
    metaball->mainCamera = w.camera;
    w.Step();
    for (const auto& [name, node] : byName) start[name] = node->transform().position();
  }
  SceneObject& operator[](const std::string& name) { return *byName.at(name); }
  Vector3 Moved(const std::string& name) const { return byName.at(name)->transform().position() - start.at(name); }
  void ExpectMovedBy(const std::string& name, const Vector3& d) const {
    const Vector3 m = Moved(name);
    EXPECT_NEAR(m.x, d.x, 1e-4f) << name;
    EXPECT_NEAR(m.y, d.y, 1e-4f) << name;
    EXPECT_NEAR(m.z, d.z, 1e-4f) << name;
  }
  /// The drag point of a pointer over a world point: the camera position plus the ray
  /// direction times the ray's distance to the plane z = planeZ.
  Vector3 DragPoint(const Vector3& over, float planeZ) const {
    const Ray ray = w.camera->ScreenPointToRay(Vector3(w.ScreenOf(over), 0.0f));
    const float t = (planeZ - ray.origin.z) / ray.direction.z;
    return w.camera->transform().position() + ray.direction * t;
  }

  test::BlobWorld w;
  StaticMetaballSeed* seed = nullptr;
  Metaball* metaball = nullptr;
  std::map<std::string, SceneObject*> byName;
  std::map<std::string, Vector3> start;
};

TEST(Metaball, NodesAreListedInSearchOrderWithTheirStartUpNeighbours) {
  Blob b({{"A", {0, 0, 0}}, {"B", {0.35f, 0, 0}}, {"C", {0.7f, 0, 0}}, {"Far", {3, 0, 0}}});
  // The node root first (an object's own node comes before its children's), then its children.
  ASSERT_EQ(b.metaball->nodeList.size(), 5u);
  EXPECT_EQ(b.metaball->nodeList[0]->name, "Nodes");
  const char* order[] = {"A", "B", "C", "Far"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(b.metaball->nodeList[i + 1].get(), &b[order[i]]);
  auto near = [&](const char* n) {
    std::vector<SceneObject*> out;
    for (const Ref<SceneObject>& r : b.metaball->nearNodeDict.at(b[n].GetInstanceID())) out.push_back(r.get());
    return out;
  };
  EXPECT_EQ(near("A"), (std::vector<SceneObject*>{&b["A"], &b["B"]}));
  EXPECT_EQ(near("B"), (std::vector<SceneObject*>{&b["A"], &b["B"], &b["C"]}));
  EXPECT_EQ(near("Far"), (std::vector<SceneObject*>{&b["Far"]}));
}

TEST(Metaball, MoveNodePullsFarNeighboursAlongAndRefusesBelowLevelTwoWithoutRollback) {
  // F (listed first) and the chain A - B - C - D (- E), 0.35 apart: moving A by -0.3 in x
  // leaves F and each next link of the chain more than 0.6 behind, so each follows, down to
  // D at level 3, which may move only while nothing has to follow it.
  struct Case {
    const char* name;
    bool withE;  ///< E behind D: D would have to pull it
    bool accepted;
    std::vector<std::string> moved, unmoved;
  };
  const Case cases[] = {
      {"the chain ends at D", false, true, {"F", "A", "B", "C", "D"}, {}},
      {"D refuses: F stays moved, the chain stays put", true, false, {"F"}, {"A", "B", "C", "D", "E"}},
  };
  const Vector3 diff(-0.3f, 0.0f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeList nodes = {{"F", {0.3f, 0.2f, 0}}, {"A", {0, 0, 0}}, {"B", {0.35f, 0, 0}}, {"C", {0.7f, 0, 0}},
                      {"D", {1.05f, 0, 0}}};
    if (c.withE) nodes.push_back({"E", {1.4f, 0, 0}});
    Blob b(nodes);
    EXPECT_EQ(b.metaball->moveNode(b["A"], diff, 0), c.accepted);
    for (const std::string& n : c.moved) b.ExpectMovedBy(n, diff);
    for (const std::string& n : c.unmoved) b.ExpectMovedBy(n, Vector3(0.0f));
  }
}

TEST(Metaball, MoveNodeLeavesNeighboursWithinReachAndRefusesStepsLongerThan06) {
  struct Case {
    const char* name;
    float neighbourX;  ///< B on the x axis; A at the origin moves by diff
    Vector3 diff;
    bool accepted;
    Vector3 aMoves, bMoves;
  };
  const Vector3 left(-0.3f, 0.0f, 0.0f), longStep(0.61f, 0.0f, 0.0f);
  const Case cases[] = {
      {"exactly 0.6 from the target: stays", 0.3f, left, true, left, Vector3(0.0f)},
      {"0.61 from the target: follows", 0.31f, left, true, left, left},
      // A is in its own list and ends up too far from itself at every level.
      {"a step longer than 0.6 moves nothing", 0.3f, longStep, false, Vector3(0.0f), Vector3(0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Blob b({{"A", {0, 0, 0}}, {"B", {c.neighbourX, 0, 0}}});
    EXPECT_EQ(b.metaball->moveNode(b["A"], c.diff, 0), c.accepted);
    b.ExpectMovedBy("A", c.aMoves);
    b.ExpectMovedBy("B", c.bMoves);
  }
}

TEST(Metaball, PressingOnEmptySpaceGrabsNothingThenSlidingOntoANodeGrabsAndDragsIt) {
  // The blob at (0, 0, 0), its drag plane at z = 0.5; two nodes well apart.
  Blob b({{"L", {-0.5f, 0, 0}}, {"R", {0.5f, 0, 0}}});
  const MeshPtr before = b.seed->Mesh();
  b.w.PointAt({0.0f, 1.0f, 0.0f});  // empty space, button held
  b.w.Step(3);
  EXPECT_EQ(b.seed->Mesh(), before) << "no rebuild while nothing is held";
  b.w.PointAt({0.5f, 0.0f, 0.0f});  // slide onto R: grabbed
  b.w.Step();
  b.ExpectMovedBy("R", Vector3(0.0f));
  b.w.PointAt({0.6f, 0.1f, 0.0f});
  b.w.Step();
  b.ExpectMovedBy("R", b.DragPoint({0.6f, 0.1f, 0.0f}, 0.5f) - b.DragPoint({0.5f, 0.0f, 0.0f}, 0.5f));
  b.ExpectMovedBy("L", Vector3(0.0f));
  EXPECT_NE(b.seed->Mesh(), before);
}

TEST(Metaball, HeldStillTheBlobIsRebuiltEveryStepAndReleasingDropsTheNode) {
  Blob b({{"R", {0.5f, 0, 0}}});
  b.w.PointAt({0.5f, 0.0f, 0.0f});
  b.w.Step();
  MeshPtr last = b.seed->Mesh();
  for (int i = 0; i < 3; ++i) {
    b.w.Step();
    EXPECT_NE(b.seed->Mesh(), last) << "step " << i;
    last = b.seed->Mesh();
  }
  b.ExpectMovedBy("R", Vector3(0.0f));
  // Released, the pointer moves freely; a new press starts with a fresh drag point.
  b.w.Release();
  b.w.Step();
  b.w.PointAt({2.0f, 2.0f, 0.0f});
  b.w.Step();
  b.w.Release();
  b.w.Step();
  b.w.PointAt({0.5f, 0.0f, 0.0f});
  b.w.Step();
  b.ExpectMovedBy("R", Vector3(0.0f));
  EXPECT_EQ(b.seed->Mesh(), last) << "not held while released";
}

TEST(Metaball, ANodeWithinOneTenthOfTheOriginCannotBeGrabbedButItsNeighbourCanPullIt) {
  Blob b({{"Centre", {0.05f, 0, 0}}, {"Side", {0.35f, 0, 0}}});
  b.w.PointAt({0.05f, 0.0f, 0.0f});
  b.w.Step();
  b.w.PointAt({-0.15f, 0.0f, 0.0f});
  b.w.Step();
  b.ExpectMovedBy("Centre", Vector3(0.0f));
  b.w.Release();
  b.w.Step();
  // Grab Side and pull it 0.4 to the right in small steps: Centre follows once 0.6 behind.
  b.w.PointAt({0.35f, 0.0f, 0.0f});
  b.w.Step();
  for (int i = 1; i <= 8; ++i) {
    b.w.PointAt({0.35f + 0.05f * static_cast<float>(i), 0.0f, 0.0f});
    b.w.Step();
  }
  EXPECT_GT(b.Moved("Side").x, 0.35f);
  EXPECT_GT(b.Moved("Centre").x, 0.0f);
}

TEST(Metaball, ADragStepLongerThan06MovesNothingAndTheOffsetStays) {
  Blob b({{"R", {0.5f, 0, 0}}});
  b.w.PointAt({0.5f, 0.0f, 0.0f});
  b.w.Step();
  b.w.PointAt({1.3f, 0.0f, 0.0f});  // one jump of about 0.9 on the drag plane
  b.w.Step();
  b.ExpectMovedBy("R", Vector3(0.0f));
  b.w.PointAt({1.4f, 0.0f, 0.0f});  // a short step moves it by that step only
  b.w.Step();
  b.ExpectMovedBy("R", b.DragPoint({1.4f, 0.0f, 0.0f}, 0.5f) - b.DragPoint({1.3f, 0.0f, 0.0f}, 0.5f));
}

}  // namespace
}  // namespace sg
