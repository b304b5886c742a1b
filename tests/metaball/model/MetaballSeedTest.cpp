// Seeds: gathering cells from the node hierarchy, the builds, their bookkeeping and failures.
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Gizmos.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "metaball/cells/MetaballCellCluster.h"
#include "metaball/cells/SkinnedMetaballCell.h"
#include "metaball/model/AutoUpdate.h"
#include "metaball/model/MetaballRootNode.h"
#include "metaball/model/MetaballUVGuide.h"
#include "metaball/model/SkinnedMetaballSeed.h"
#include "metaball/model/StaticMetaballSeed.h"
#include "support/GizmoBounds.h"
#include "support/TestWorld.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

using test::ExpectNear;

/// Seed at (3, 0, 0) with:
///   Bones (boneRoot)
///   Root (MetaballRootNode, radius 1.2) at the seed
///     Arm (radius 1, red) at +1 x
///       Hole (carving, radius 0.4) at +1.5 x
///     Plain (no node) at -1 x
///       Hidden (radius 0.8) at -1.5 x
///     Twin (radius 0.5) at +1 x, where Arm is
class SeedTest : public ::testing::Test {
 protected:
  // The handles a test needs after MakeHierarchy. The pointers don't own anything: the objects
  // belong to the fixture's world, so they are good only as long as it keeps them.
  struct Nodes {
    SceneObject* seed;
    Transform* bones;
    MetaballRootNode* root;
  };

  // The offset is added to the parent's world position, not written as a local one. The position
  // is set after SetParent, so whatever parenting does to it is overwritten.
  SceneObject& Child(SceneObject& parent, const std::string& name, const Vector3& offset) {
    SceneObject& o = t.Create(name);
    o.transform().SetParent(&parent.transform());
    o.transform().position(parent.transform().position() + offset);
    return o;
  }
  // Hands back the node so that the caller can set what differs from the defaults, such as the
  // colour of Arm or the carving flag of Hole.
  MetaballNode& NodeAt(SceneObject& parent, const std::string& name, const Vector3& offset, float radius) {
    MetaballNode& n = Child(parent, name, offset).AddComponent<MetaballNode>();
    n.baseRadius = radius;
    return n;
  }
  // The creation order matters: tests expect cells in pre-order with siblings as created here, so
  // Arm, Hole, Hidden, Twin. Inserting or swapping a node shifts the indices they use. It may be
  // called repeatedly in one test; each call adds a separate hierarchy to the same world.
  Nodes MakeHierarchy(const Vector3& at = Vector3(3, 0, 0)) {
    SceneObject& seed = t.Create("Seed");
    seed.transform().position(at);
    Transform& bones = Child(seed, "Bones", Vector3(0.0f)).transform();
    SceneObject& rootObject = Child(seed, "Root", Vector3(0.0f));
    MetaballRootNode& root = rootObject.AddComponent<MetaballRootNode>();
    root.baseRadius = 1.2f;
    MetaballNode& arm = NodeAt(rootObject, "Arm", Vector3(1, 0, 0), 1.0f);
    arm.baseColor = Color(1, 0, 0, 1);
    NodeAt(arm.gameObject(), "Hole", Vector3(0.5f, 0, 0), 0.4f).bSubtract = true;
    SceneObject& plain = Child(rootObject, "Plain", Vector3(-1, 0, 0));
    NodeAt(plain, "Hidden", Vector3(-0.5f, 0, 0), 0.8f);
    NodeAt(rootObject, "Twin", Vector3(1, 0, 0), 0.5f);
    return {&seed, &bones, &root};
  }
  template <class Seed>
  Seed& MakeSeed(const Nodes& n) {
    // The seed component goes on the seed object itself, so a test can call this twice with the
    // same nodes and get two kinds of seed side by side, sharing bone root and node root.
    Seed& seed = n.seed->AddComponent<Seed>();
    seed.boneRoot = n.bones;
    seed.sourceRoot = n.root;
    seed.gridSize = 0.1f;
    // This has to be a compile-time branch: each seed type has only one of the two output members,
    // and an ordinary if would have to compile both arms for both types.
    if constexpr (std::is_same_v<Seed, StaticMetaballSeed>) {
      seed.meshFilter = &n.seed->AddComponent<MeshFilter>();
    } else {
      seed.skinnedMesh = &n.seed->AddComponent<SkinnedMeshRenderer>();
    }
    return seed;
  }
  size_t ObjectCount() { return t.world.activeScene().objects().size(); }

  // The test framework builds a new fixture for each test, so no objects carry over from one test
  // to the next.
  test::TestWorld t;
};

// What a test expects of one cell. The position is relative to the seed, and the density carries
// the role: 1 adds, -1 carves, 0 is a bone without volume.
struct CellExpect {
  std::string tag;
  Vector3 position;
  float radius, density;
};

// The static seed takes in every node below the root but not the root itself, and it looks through
// Plain to find Hidden. Arm stands at world x = 4 with the seed at 3, hence the expected 1.
TEST_F(SeedTest, GatheringStaticIncludesNodesBelowPlainObjects) {
  const Nodes n = MakeHierarchy();
  StaticMetaballSeed& seed = MakeSeed<StaticMetaballSeed>(n);
  seed.CreateMesh();
  ASSERT_TRUE(seed.ErrorMsg().empty());
  const std::vector<CellExpect> expected = {
      {"Arm", {1, 0, 0}, 1.0f, 1.0f},
      {"Hole", {1.5f, 0, 0}, 0.4f, -1.0f},
      {"Hidden", {-1.5f, 0, 0}, 0.8f, 1.0f},
      {"Twin", {1, 0, 0}, 0.5f, 1.0f},  // same place as Arm: seeds never reject
  };
  const MetaballCellCluster& cluster = *seed.CellCluster();
  // Stops the test on a wrong count, before the loop asks the cluster for cells by index.
  ASSERT_EQ(cluster.CellCount(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].tag);
    const auto cell = cluster.GetCell(static_cast<int>(i));
    EXPECT_EQ(cell->tag, expected[i].tag);
    ExpectNear(cell->modelPosition, expected[i].position);
    EXPECT_EQ(cell->radius, expected[i].radius);
    EXPECT_EQ(cell->density, expected[i].density);
  }
  // The cell keeps red, green and blue and drops the alpha. Hole was given no colour, so it shows
  // the node default, white.
  EXPECT_EQ(cluster.GetCell(0)->baseColor, Vector3(1, 0, 0));
  EXPECT_EQ(cluster.GetCell(1)->baseColor, Vector3(1, 1, 1));
}

// The skinned seed differs from the static one twice: the root becomes a cell of its own, and a
// child without a node ends the descent, so Hidden below Plain is missing.
TEST_F(SeedTest, GatheringSkinnedSkipsSubtreesBelowPlainObjects) {
  const Nodes n = MakeHierarchy();
  SkinnedMetaballSeed& seed = MakeSeed<SkinnedMetaballSeed>(n);
  // Moving the root after the hierarchy is built carries its children along, which is why each
  // expected cell has y = 0.5.
  n.root->transform().position(Vector3(3, 0.5f, 0));  // the root cell: plain offset from the seed
  seed.CreateMesh();
  ASSERT_TRUE(seed.ErrorMsg().empty());
  const SkinnedMetaballCell& root = *seed.RootCell();
  EXPECT_EQ(root.tag, "Root");
  EXPECT_EQ(root.density, 0.0f);  // a bone that adds nothing
  EXPECT_EQ(root.radius, 1.2f);
  ExpectNear(root.modelPosition, Vector3(0, 0.5f, 0));
  EXPECT_EQ(root.baseColor, Vector3(0.0f));
  std::vector<CellExpect> seen;
  // The visit starts with the root cell itself and goes parent before child, so the first entry is
  // Root and Hole directly follows Arm.
  root.DoForeachSkinnedCell([&](const std::shared_ptr<SkinnedMetaballCell>& c) {
    seen.push_back({c->tag, c->modelPosition, c->radius, c->density});
    EXPECT_EQ(c->baseColor, Vector3(0.0f));  // node colours play no part
  });
  const std::vector<CellExpect> expected = {{"Root", {0, 0.5f, 0}, 1.2f, 0.0f},
                                            {"Arm", {1, 0.5f, 0}, 1.0f, 1.0f},
                                            {"Hole", {1.5f, 0.5f, 0}, 0.4f, -1.0f},
                                            {"Twin", {1, 0.5f, 0}, 0.5f, 1.0f}};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].tag, expected[i].tag);
    ExpectNear(seen[i].position, expected[i].position);
    EXPECT_EQ(seen[i].density, expected[i].density);
  }
  // One bone per cell, pre-order, below boneRoot; the mesh and renderer get the 500-unit box.
  const SkinnedMeshRenderer& r = *seed.skinnedMesh;
  ASSERT_EQ(r.bones.size(), 4u);
  EXPECT_EQ(r.bones[1]->gameObject().name, "Arm_Bone");
  EXPECT_EQ(r.rootBone.get(), n.bones);
  EXPECT_EQ(r.sharedMesh()->bindposes().size(), 4u);
  // The second argument is the full size, not the half extent, so this box reaches 250 units from
  // the centre to each side.
  const Bounds large(Vector3(0.0f), Vector3(500.0f));
  EXPECT_EQ(r.sharedMesh()->bounds(), large);
  EXPECT_EQ(r.localBounds, large);
  EXPECT_GT(r.sharedMesh()->vertexCount(), 0);
  EXPECT_EQ(r.sharedMesh()->boneWeights().size(), r.sharedMesh()->vertices().size());
}

// Cell positions are measured in the seed's own space. Moving, turning or scaling the seed
// together with its nodes changes nothing; changing it under nodes that stay put does. Both seed
// types must agree on the Arm cell.
TEST_F(SeedTest, CellOffsetsAreIndependentOfTheSeedsPlacement) {
  struct Case {
    const char* name;
    Vector3 seedAt;
    Vector3 seedEuler;
    float seedScale;
    bool nodesStayInPlace;  // the node root undoes the seed's turn and scale
    Vector3 arm;            // expected Arm cell position
  };
  // In the fourth row Arm stays at +1 x in the world while the seed is turned 90 degrees about z;
  // undoing that turn takes (1, 0, 0) to (0, -1, 0). In the last row a seed twice as large sees
  // the same distance as 1 / 2 = 0.5.
  const Case cases[] = {
      {"at the origin", {0, 0, 0}, {0, 0, 0}, 1.0f, false, {1, 0, 0}},
      {"moved with its nodes", {5, -2, 7}, {0, 0, 0}, 1.0f, false, {1, 0, 0}},
      {"turned and scaled with its nodes", {5, -2, 7}, {0, 0, 90}, 2.0f, false, {1, 0, 0}},
      {"turned under unmoved nodes", {5, -2, 7}, {0, 0, 90}, 1.0f, true, {0, -1, 0}},  // M undoes the turn
      {"scaled under unmoved nodes", {0, 0, 0}, {0, 0, 0}, 2.0f, true, {0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Nodes n = MakeHierarchy(c.seedAt);
    n.seed->transform().rotation(Rot::Euler(c.seedEuler));
    n.seed->transform().localScale(Vector3(c.seedScale));
    if (c.nodesStayInPlace) {
      // Cancelling at the node root is enough: it sits at the seed's own position, so the turn and
      // scale don't move it, and its children inherit a net rotation of none and a net scale of 2
      // * 0.5 = 1.
      n.root->transform().localRotation(glm::inverse(Rot::Euler(c.seedEuler)));
      n.root->transform().localScale(Vector3(1.0f / c.seedScale));
    }
    StaticMetaballSeed& st = MakeSeed<StaticMetaballSeed>(n);
    st.bUseFixedBounds = true;  // a fixed box keeps the grid small whatever the scale
    st.fixedBounds = Bounds(Vector3(0.0f), Vector3(6.0f));
    st.gridSize = 0.2f;
    st.CreateMesh();
    ASSERT_TRUE(st.ErrorMsg().empty()) << st.ErrorMsg();
    ExpectNear(st.CellCluster()->GetCell(0)->modelPosition, c.arm);

    // The second seed shares the object and the nodes of the first, so both are measured under
    // exactly the same transforms.
    SkinnedMetaballSeed& sk = MakeSeed<SkinnedMetaballSeed>(n);
    sk.bUseFixedBounds = true;
    sk.fixedBounds = st.fixedBounds;
    sk.gridSize = 0.2f;
    sk.CreateMesh();
    ASSERT_TRUE(sk.ErrorMsg().empty()) << sk.ErrorMsg();
    ExpectNear(sk.RootCell()->modelPosition, Vector3(0.0f));  // plain difference, never turned
    ExpectNear(sk.RootCell()->children[0]->modelPosition, c.arm);
  }
}

// Without a guide the coordinates are the vertex's x and y. With one, they are the offset from the
// guide divided by its scales: a vertex at (1.5, 0.75) gets u = (1.5 - 0.5) / 2 = 0.5 and v =
// (0.75 - 0.25) / 0.5 = 1.
TEST_F(SeedTest, TextureCoordinatesFollowTheGuide) {
  const Nodes n = MakeHierarchy();
  StaticMetaballSeed& seed = MakeSeed<StaticMetaballSeed>(n);
  seed.CreateMesh();
  // Looks at every 97th vertex as a sample, which keeps the number of checks down.
  for (size_t v = 0; v < seed.Mesh()->uv().size(); v += 97) {
    const Vector3& p = seed.Mesh()->vertices()[v];
    EXPECT_EQ(seed.Mesh()->uv()[v], Vector2(p.x, p.y));
  }
  MetaballUVGuide& guide = Child(*n.seed, "Guide", Vector3(0.5f, 0.25f, 0)).AddComponent<MetaballUVGuide>();
  guide.uScale = 2.0f;
  guide.vScale = 0.5f;
  seed.uvProjectNode = &guide;
  seed.CreateMesh();
  const MeshPtr mesh = seed.Mesh();
  // On an empty mesh the loop below would pass without checking anything.
  ASSERT_GT(mesh->vertexCount(), 0);
  for (size_t v = 0; v < mesh->uv().size(); v += 97) {
    const Vector3& p = mesh->vertices()[v];
    EXPECT_NEAR(mesh->uv()[v].x, (p.x - 0.5f) / 2.0f, 1e-5f);
    EXPECT_NEAR(mesh->uv()[v].y, (p.y - 0.25f) / 0.5f, 1e-5f);
  }
}

TEST_F(SeedTest, ABuildReplacesTheObjectsOfThePreviousOne) {
  const Nodes n = MakeHierarchy();
  StaticMetaballSeed& seed = MakeSeed<StaticMetaballSeed>(n);
  seed.CreateMesh();
  const MeshPtr first = seed.Mesh();
  ASSERT_EQ(seed.BoneNodes().size(), 4u);
  const std::vector<Ref<SceneObject>> firstObjects = seed.BoneNodes();
  EXPECT_EQ(firstObjects[0]->name, "Arm_Bone");
  seed.CreateMesh();
  EXPECT_NE(seed.Mesh(), first);  // a new mesh object, not an update
  EXPECT_EQ(seed.BoneNodes().size(), 4u);
  // Replaced objects go in two stages: right after the build the references still resolve but the
  // objects are no longer alive, and only after the next step do the references themselves test
  // false.
  for (const auto& o : firstObjects) EXPECT_FALSE(o->IsAlive());
  t.Step();
  for (const auto& o : firstObjects) EXPECT_FALSE(o);
  // Four and not eight: the first build's objects have left the bone root. The count is taken
  // after the step, when their removal is complete.
  EXPECT_EQ(n.bones->childCount(), 4);
  // The old mesh is not emptied by the rebuild, so whoever still holds it can go on using it.
  EXPECT_FALSE(first->vertices().empty());
  EXPECT_EQ(seed.Mesh()->bounds().extents.x > 0.0f, true);
}

// A refused build must leave the previous result untouched: mesh, bone objects and, for the
// skinned seed, the renderer's bone list. Both seed types run through the same steps by way of
// their common base.
TEST_F(SeedTest, FailedBuildKeepsThePreviousMeshObjectsAndBones) {
  for (const bool skinned : {false, true}) {
    SCOPED_TRACE(skinned ? "skinned" : "static");
    const Nodes n = MakeHierarchy();
    MetaballSeedBase* seed = skinned ? static_cast<MetaballSeedBase*>(&MakeSeed<SkinnedMetaballSeed>(n))
                                     : static_cast<MetaballSeedBase*>(&MakeSeed<StaticMetaballSeed>(n));
    seed->CreateMesh();
    ASSERT_TRUE(seed->ErrorMsg().empty());
    const MeshPtr good = seed->Mesh();
    const std::vector<Ref<SceneObject>> goodObjects = seed->BoneNodes();
    std::vector<Ref<Transform>> goodBones;
    if (skinned) goodBones = static_cast<SkinnedMetaballSeed*>(seed)->skinnedMesh->bones;
    // The later count is also taken after a step, so both compare the world in the same settled
    // state.
    t.Step();
    const size_t objects = ObjectCount();

    seed->gridSize = 0.001f;  // far too many grid cells
    // Opened only now, so that it holds nothing from the successful build before.
    LogCapture log;
    seed->CreateMesh();
    ASSERT_FALSE(seed->ErrorMsg().empty());
    const std::vector<std::string> errors = log.texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The figures after the bracket are left open.
    EXPECT_EQ(errors[0].rfind("MetaballError : Too many grid cells for building mesh (", 0), 0u);
    EXPECT_EQ(errors[0].find('\n'), std::string::npos);  // one line
    EXPECT_EQ(seed->Mesh(), good);
    EXPECT_EQ(seed->BoneNodes(), goodObjects);
    for (const auto& o : goodObjects) EXPECT_TRUE(o && o->IsAlive());
    // The static seed puts its bone objects side by side, four under the bone root. The skinned
    // seed nests them like its cells, so only the root's bone is a direct child.
    EXPECT_EQ(n.bones->childCount(), static_cast<int>(skinned ? 1 : goodObjects.size()));
    if (skinned) {
      const SkinnedMeshRenderer& r = *static_cast<SkinnedMetaballSeed*>(seed)->skinnedMesh;
      EXPECT_EQ(r.bones, goodBones);
      for (const auto& b : r.bones) EXPECT_TRUE(b);
    }
    {
      // The extra block ends this overlay scope before the second one below is opened. The label
      // adds the prefix itself, so ErrorMsg holds the bare message.
      DebugLabelList labels;
      DebugOverlay::Scope scope(labels);
      seed->OnGui();
      ASSERT_EQ(labels.labels.size(), 1u);
      EXPECT_EQ(labels.labels[0].text, "MetaballError : " + seed->ErrorMsg());
    }
    t.Step();
    EXPECT_EQ(ObjectCount(), objects);  // the refused build's objects are gone

    seed->gridSize = 0.1f;  // a later success clears the message
    seed->CreateMesh();
    EXPECT_TRUE(seed->ErrorMsg().empty());
    DebugLabelList labels;
    DebugOverlay::Scope scope(labels);
    seed->OnGui();
    EXPECT_TRUE(labels.labels.empty());
  }
}

// A seed rebuilt after every shot or frame says why it refuses once per cause: the figures
// may change from build to build, the cause has to change (or a build succeed) for a new line.
TEST_F(SeedTest, ARepeatedRefusalIsReportedOncePerCause) {
  const Nodes n = MakeHierarchy();
  StaticMetaballSeed& seed = MakeSeed<StaticMetaballSeed>(n);
  const float good = seed.gridSize;
  struct Build {
    float gridSize;
    bool withBoneRoot;
    int newLines;
  };
  // Build 1 changes only the figures, so it stays silent. Build 3 succeeds and clears the memory,
  // so build 4 speaks again. Build 5 brings a new cause and build 6 repeats it. Build 7 returns to
  // the earlier cause and is reported, because only the latest cause is remembered.
  const Build builds[] = {{0.001f, true, 1}, {0.0011f, true, 0}, {0.001f, true, 0},  {good, true, 0},
                          {0.001f, true, 1}, {0.001f, false, 1}, {0.001f, false, 0}, {0.001f, true, 1}};
  Transform* boneRoot = seed.boneRoot.get();
  for (size_t i = 0; i < std::size(builds); ++i) {
    SCOPED_TRACE("build " + std::to_string(i));
    seed.gridSize = builds[i].gridSize;
    seed.boneRoot = builds[i].withBoneRoot ? boneRoot : nullptr;
    // A new capture for each build, so the count covers that build's lines alone.
    LogCapture log;
    seed.CreateMesh();
    EXPECT_EQ(static_cast<int>(log.texts(LogLevel::Error).size()), builds[i].newLines);
    // Exact comparison is fine here, since the value in the table is a plain copy of good. The one
    // build that uses it also has its bone root.
    EXPECT_EQ(seed.ErrorMsg().empty(), builds[i].gridSize == good);  // the overlay shows every refusal
  }
}

TEST_F(SeedTest, AutoUpdateWithATooLargeGridKeepsTheObjectCountFlat) {
  const Nodes n = MakeHierarchy();
  StaticMetaballSeed& seed = MakeSeed<StaticMetaballSeed>(n);
  n.seed->AddComponent<AutoUpdate>();
  seed.gridSize = 0.001f;
  Debug::SetEcho(false);
  // These frames take up the first refusal and its message, so the capture and the object count
  // below start from the steady state.
  t.Step(2);
  const size_t objects = ObjectCount();
  LogCapture log;
  t.Step(5);
  // The echo setting is not part of the fixture, so it has to be put back by hand for the tests
  // that follow.
  Debug::SetEcho(true);
  EXPECT_EQ(ObjectCount(), objects);
  EXPECT_EQ(log.Count(LogLevel::Error, "MetaballError : "), 0);  // said once, in the first frame
  // No build ever succeeded here, so nothing may be left under the bone root.
  EXPECT_EQ(n.bones->childCount(), 0);
}

TEST_F(SeedTest, AutoUpdateRebuildsEveryFrame) {
  const Nodes n = MakeHierarchy();
  StaticMetaballSeed& seed = MakeSeed<StaticMetaballSeed>(n);
  n.seed->AddComponent<AutoUpdate>();
  t.Step();
  const MeshPtr first = seed.Mesh();
  ASSERT_TRUE(first);
  t.Step();
  EXPECT_NE(seed.Mesh(), first);

  // Its producer type is abstract: without one on the object, AutoUpdate is refused.
  LogCapture log;
  SceneObject& lonely = t.Create("Lonely");
  lonely.AddComponent<AutoUpdate>();
  // Several frames, to show that the refusal is logged once and not again with each update. The
  // first seed keeps rebuilding meanwhile, and its successful builds must log nothing either.
  t.Step(3);
  EXPECT_EQ(
      log.Count(LogLevel::Error,
                "cannot add AutoUpdate to \"Lonely\": it needs a component of type ImplicitSurfaceMeshCreaterBase"),
      1);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(lonely.GetComponent<AutoUpdate>(), nullptr);
}

// A missing bone root ends in one message and no mesh. Since nothing was built before, there is no
// earlier mesh that could be kept.
TEST_F(SeedTest, MissingReferencesAreReportedNotFollowed) {
  const Nodes n = MakeHierarchy();
  StaticMetaballSeed& seed = MakeSeed<StaticMetaballSeed>(n);
  seed.boneRoot = nullptr;
  LogCapture log;
  seed.CreateMesh();
  EXPECT_EQ(log.Count(LogLevel::Error, "MetaballError : "), 1);
  EXPECT_FALSE(seed.ErrorMsg().empty());
  EXPECT_FALSE(seed.Mesh());
}

TEST_F(SeedTest, FixedBoundsGizmo) {
  const Nodes n = MakeHierarchy();
  StaticMetaballSeed& seed = MakeSeed<StaticMetaballSeed>(n);
  GizmoList list;
  Gizmos::Scope scope(list);
  // With fixed bounds switched off nothing is drawn, which also means the 12 lines counted below,
  // one per box edge, all come from the second call.
  seed.OnDrawGizmos();
  EXPECT_TRUE(list.empty());
  seed.bUseFixedBounds = true;
  seed.fixedBounds = Bounds(Vector3(0, 1, 0), Vector3(2, 4, 6));
  seed.OnDrawGizmos();
  ASSERT_EQ(list.lines.size(), 12u);
  const auto [lo, hi] = test::GizmoLineBounds(list, Color::white());
  // The box moves with the seed at x = 3: its centre is (3, 1, 0) and half the size is (1, 2, 3),
  // which gives the corners (2, -1, -3) and (4, 3, 3).
  ExpectNear(lo, Vector3(2, -1, -3));
  ExpectNear(hi, Vector3(4, 3, 3));
}

}  // namespace
}  // namespace sg
