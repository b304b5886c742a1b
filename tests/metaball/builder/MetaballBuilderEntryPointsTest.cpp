// Build entry points: cell analysis, bones and bind poses, grid spacing and the cell limit.
#include "engine/core/CoreComponents.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Matrix.h"
#include "engine/math/Rotation.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/cells/MetaballCellCluster.h"
#include "metaball/cells/MetaballCellObject.h"
#include "metaball/cells/SkinnedMetaballCell.h"
#include "support/SmallStack.h"
#include "support/TestWorld.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace sg {
namespace {

using test::ExpectNear;

using MB = MetaballBuilder;
using Point = MB::MetaballPointInfo;

// A refusal has two lines, and the tests compare the whole text, so this part begins with the line
// break.
constexpr const char* kSecondLine = "\nMake the area smaller or set larger (MetaballSeedBase.gridSize)";

static_assert(MB::MaxGridCellCount() == 1000000);
static_assert(MB::MaxVertexCount() == 300000);

// The transform stores its rotation normalised.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped. The tolerance of
  // 1e-6 lets through a difference of about 0.16 degrees.
  EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-6f);
}

// Compares without any tolerance, so two builds agree only if they sampled the same grid with the
// same rounding. Bind poses are left out, as the sampler called directly is given no bones; tests
// that need them check them separately.
void ExpectSameMesh(const Mesh& a, const Mesh& b) {
  EXPECT_EQ(a.vertices(), b.vertices());
  EXPECT_EQ(a.normals(), b.normals());
  EXPECT_EQ(a.uv(), b.uv());
  EXPECT_EQ(a.colors(), b.colors());
  EXPECT_EQ(a.boneWeights(), b.boneWeights());
  EXPECT_EQ(a.triangles(), b.triangles());
}

// Counts the cells it is given and remembers the last one.
struct CountingCellObject : MetaballCellObject {
  int setups = 0;
  // Passes the cell on to the base class after counting, so that Cell() still returns it.
  void Setup(std::shared_ptr<MetaballCell> cell) override {
    ++setups;
    MetaballCellObject::Setup(std::move(cell));
  }
  std::string TypeName() const override { return "CountingCellObject"; }
};

// A derived cell object with fields of its own: a value and a reference into its template.
struct TintedCellObject : MetaballCellObject {
  // The test sets another value on the template, so a clone that was merely default-constructed
  // would still read "plain".
  std::string tint = "plain";
  Ref<MeshFilter> tipFilter;
  void VisitFields(FieldVisitor& v) override {
    v.Field("tint", tint);
    v.Field("tipFilter", tipFilter);
  }
  std::string TypeName() const override { return "TintedCellObject"; }
};

// A world with one object to build under, and two routes to a mesh: Build goes through the entry
// point with its per-cell objects, Direct through the sampler alone. Both use threshold 0.25, no
// reversal and the same uv settings, and these have to stay equal, since the meshes are compared
// exactly. The order of the members matters: seed is made in t, and root is taken from seed.
struct BuilderScene {
  test::TestWorld t;
  SceneObject& seed = t.Create("seed");
  Transform& root = seed.transform();
  Vector3 uDir{1, 0, 0}, vDir{0, 1, 0}, uvOffset{0.5f, 0, 0};

  // Builds straight through the sampler, as the entry points should for this box and spacing.
  Mesh Direct(const Bounds& box, float s, const std::vector<Point>& points, bool withSkin) {
    Mesh mesh;
    MB::Instance().BuildMetaballMesh(mesh, box.center, box.extents, s, points, 0.25f, false, uDir, vDir, uvOffset,
                                     withSkin, true);
    return mesh;
  }
  // Returns the builder's message, which is empty on success. No template is passed, so the
  // objects made below root are empty ones.
  std::string Build(const MetaballCellClusterInterface& cells, float s, MeshPtr& mesh,
                    const std::optional<Bounds>& fixed = std::nullopt, bool autoSize = false, float quality = 0.2f) {
    return MB::Instance().CreateMesh(cells, root, 0.25f, s, uDir, vDir, uvOffset, mesh, nullptr, false, fixed,
                                     autoSize, quality);
  }
};

// Bounds takes the full size, not the half: (2, 2, 2) gives the box from -1 to 1 on each axis, of
// volume 8.
Bounds BoxOfSize(const Vector3& size) { return Bounds(Vector3(0.0f), size); }

// The builder belongs to the current EngineContext: the same one comes back while a context is
// current, and another one inside the scope of a new context.
TEST(MetaballBuilderEntryPoints, InstanceIsMadeOncePerContext) {
  MetaballBuilder& first = MB::Instance();
  EXPECT_EQ(&MB::Instance(), &first);
  const int threads = first.threadCount();
  {
    EngineContext own;
    EngineContext::Scope scope(own);
    MetaballBuilder& ownBuilder = MB::Instance();
    EXPECT_NE(&ownBuilder, &first);
    EXPECT_EQ(&MB::Instance(), &ownBuilder);
    // Any count other than the outer one will do; adding 3 makes sure that a setting shared
    // between contexts would show in the check after the block.
    ownBuilder.threadCount(threads + 3);
  }
  // What a context set is gone with it; the builder outside is the one it was.
  EXPECT_EQ(&MB::Instance(), &first);
  EXPECT_EQ(first.threadCount(), threads);
  EngineContext next;
  EngineContext::Scope scope(next);
  // A new context starts with a thread count of 0, not with what an earlier context was given.
  EXPECT_EQ(MB::Instance().threadCount(), 0);
}

// The box starts as a point at the origin and grows to take in each cell's position plus and minus
// its radius. One cell at x = 10 with radius 1 therefore gives x from 0 to 11, not 9 to 11, and
// the empty stretch up to the cell is part of the box. With no cells it stays a point.
TEST(MetaballBuilderEntryPoints, AnalysisBoxGrowsFromTheOrigin) {
  struct Case {
    const char* name;
    std::vector<std::pair<Vector3, float>> cells;  // position, radius
    Vector3 min, max;
  } cases[] = {
      {"no cells", {}, {0, 0, 0}, {0, 0, 0}},
      {"a cell far from the origin", {{{10, 0, 0}, 1}}, {0, -1, -1}, {11, 1, 1}},
      {"cells on both sides", {{{-3, 2, 0}, 0.5f}, {{1, -4, 0}, 2}}, {-3.5f, -6, -2}, {3, 2.5f, 2}},
      // Re-deriving the corners from centre and extents at every step would give 0.199999809.
      {"the maximum stays", {{{0.1f, 0, 0}, 0.1f}, {{-5, 0, 0}, 0.1f}}, {-5.0f - 0.1f, -0.1f, -0.1f},
       {0.1f + 0.1f, 0.1f, 0.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuilderScene s;
    MetaballCellCluster cluster;
    for (const auto& [position, radius] : c.cells) cluster.AddCell(position, 0, radius);
    Bounds box;
    std::vector<Point> points;
    MB::AnalyzeCellCluster(cluster, s.root, box, points);
    // Centre and extents are derived once from the final corners, so exact equality holds: corners
    // (0, -1, -1) and (11, 1, 1) give centre (5.5, 0, 0) and extents (5.5, 1, 1).
    EXPECT_EQ(box.center, (c.min + c.max) * 0.5f);
    EXPECT_EQ(box.extents, (c.max - c.min) * 0.5f);
    ASSERT_EQ(points.size(), c.cells.size());
    for (size_t k = 0; k < points.size(); ++k) {
      EXPECT_EQ(points[k].center, c.cells[k].first);
      EXPECT_EQ(points[k].radius, c.cells[k].second);
    }
  }
}

// Without a skeleton, the objects all hang directly below root in the order the cells were added.
// A cell's tag becomes the front of the name, as in "Arm_Bone"; an untagged cell gives plain
// "Bone".
TEST(MetaballBuilderEntryPoints, FlatAnalysisMakesOneNamedObjectPerCell) {
  BuilderScene s;
  MetaballCellCluster cluster;
  const auto arm = cluster.AddCell({1, 2, 3}, 0, 0.5f, Color(1, 0, 0), "Arm");
  const auto plain = cluster.AddCell({-1, 0, 0}, 0, 0.25f);
  // Changed after the cell was added: the analysis reads the cells when it runs, so later edits
  // count.
  arm->density = -2;
  arm->modelRotation = Rot::Euler(0, 90, 0);
  s.root.localPosition({7, 0, 0});  // objects are placed in root's space
  Bounds box;
  std::vector<Point> points;
  MB::AnalyzeCellCluster(cluster, s.root, box, points);

  ASSERT_EQ(s.root.childCount(), 2);
  const Transform& a = *s.root.GetChild(0);
  const Transform& b = *s.root.GetChild(1);
  EXPECT_EQ(a.gameObject().name, "Arm_Bone");
  EXPECT_EQ(b.gameObject().name, "Bone");
  EXPECT_EQ(a.gameObject().components().size(), 1u) << "without a template, an empty object";
  // Root stands at x = 7, so a position written in world space by mistake would show: the arm's
  // local position is (1, 2, 3), its world position (8, 2, 3).
  EXPECT_EQ(a.localPosition(), arm->modelPosition);
  ExpectSameRotation(a.localRotation(), arm->modelRotation);
  EXPECT_EQ(a.localScale(), Vector3(1.0f));
  EXPECT_EQ(b.localPosition(), plain->modelPosition);

  // A negative density reaches the sampler unchanged, neither clamped nor made positive.
  EXPECT_EQ(points[0].density, -2.0f);
  EXPECT_EQ(points[0].baseColor, Vector3(1, 0, 0));
  // A cell added without a colour counts as white.
  EXPECT_EQ(points[1].baseColor, Vector3(1, 1, 1));
}

// The caller passes a component, but the whole object that carries it is cloned once per cell,
// with its layer and children. Each clone's own cell object is then set up with its cell, exactly
// once.
TEST(MetaballBuilderEntryPoints, TemplateClonesAreSetUpWithTheirCells) {
  BuilderScene s;
  // The class has to be registered before the analysis, or it cannot be cloned and the cells get
  // empty objects.
  s.t.world.componentRegistry().Register<CountingCellObject>();
  SceneObject& prefab = s.t.Create("template");
  prefab.layer = 3;
  auto& carried = prefab.AddComponent<CountingCellObject>();
  SceneObject& tip = s.t.Create("Tip");
  tip.transform().SetParent(&prefab.transform());
  tip.transform().localPosition({0, 0, 0.5f});

  MetaballCellCluster cluster;
  const auto first = cluster.AddCell({1, 0, 0}, 0, 1.0f, std::nullopt, "Arm");
  const auto second = cluster.AddCell({0, 1, 0}, 0, 1.0f);
  Bounds box;
  std::vector<Point> points;
  MB::AnalyzeCellCluster(cluster, s.root, box, points, &carried);

  ASSERT_EQ(s.root.childCount(), 2);
  // Clones come in the order of the cells, so clone k has to hold the very cell added as number k.
  const std::shared_ptr<MetaballCell> expected[] = {first, second};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    SceneObject& clone = s.root.GetChild(k)->gameObject();
    EXPECT_EQ(clone.name, k == 0 ? "Arm_Bone" : "Bone");
    EXPECT_EQ(clone.layer, 3);
    auto* cellObject = clone.GetComponent<CountingCellObject>();
    ASSERT_NE(cellObject, nullptr) << "a clone keeps the template component's class";
    EXPECT_EQ(cellObject->setups, 1);
    EXPECT_EQ(cellObject->Cell(), expected[k]);
    ASSERT_EQ(clone.transform().childCount(), 1);
    EXPECT_EQ(clone.transform().GetChild(0)->gameObject().name, "Tip");
    EXPECT_EQ(clone.transform().GetChild(0)->localPosition(), Vector3(0, 0, 0.5f));
  }
  // The template is only read: it gets no Setup call and no cell, and the clones hang below root
  // instead of below it.
  EXPECT_EQ(carried.setups, 0);
  EXPECT_EQ(carried.Cell(), nullptr);
  EXPECT_EQ(prefab.transform().childCount(), 1);
}

TEST(MetaballBuilderEntryPoints, TemplateClonesCarryEveryComponentAndField) {
  BuilderScene s;
  RegisterEngineCoreComponents(s.t.world.componentRegistry());
  s.t.world.componentRegistry().Register<TintedCellObject>();
  SceneObject& prefab = s.t.Create("template");
  // The template and its child carry different meshes, so that a clone with the two filters mixed
  // up would fail.
  prefab.AddComponent<MeshFilter>().UseBuiltinMesh("Cube");
  auto& carried = prefab.AddComponent<TintedCellObject>();
  SceneObject& tip = s.t.Create("Tip");
  tip.transform().SetParent(&prefab.transform());
  auto& tipFilter = tip.AddComponent<MeshFilter>();
  tipFilter.UseBuiltinMesh("Sphere");
  carried.tint = "red";
  // Points at a component of the template's own child. A plain copy of the reference would leave
  // each clone tied to the template, so cloning has to redirect it.
  carried.tipFilter = &tipFilter;

  MetaballCellCluster cluster;
  const auto cell = cluster.AddCell({1, 0, 0}, 0, 1.0f);
  Bounds box;
  std::vector<Point> points;
  MB::AnalyzeCellCluster(cluster, s.root, box, points, &carried);

  ASSERT_EQ(s.root.childCount(), 1);
  SceneObject& clone = s.root.GetChild(0)->gameObject();
  auto* cellObject = clone.GetComponent<TintedCellObject>();
  ASSERT_NE(cellObject, nullptr);
  EXPECT_EQ(cellObject->Cell(), cell);
  EXPECT_EQ(cellObject->tint, "red");
  const auto* filter = clone.GetComponent<MeshFilter>();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->sharedMesh(), prefab.GetComponent<MeshFilter>()->sharedMesh());
  ASSERT_EQ(clone.transform().childCount(), 1);
  const auto* cloneTipFilter = clone.transform().GetChild(0)->gameObject().GetComponent<MeshFilter>();
  ASSERT_NE(cloneTipFilter, nullptr);
  EXPECT_EQ(cloneTipFilter->sharedMesh(), tipFilter.sharedMesh());
  EXPECT_EQ(cellObject->tipFilter.get(), cloneTipFilter) << "a reference inside the template points into the clone";
}

// A template that cannot be cloned does not stop the analysis: each cell still gets an object with
// the usual name and its point, so a mesh can be built from the result.
TEST(MetaballBuilderEntryPoints, AnUncloneableTemplateGivesEmptyObjectsAndOneErrorPerCell) {
  BuilderScene s;
  SceneObject& prefab = s.t.Create("template");
  auto& carried = prefab.AddComponent<TintedCellObject>();  // its class is not registered
  MetaballCellCluster cluster;
  cluster.AddCell({1, 0, 0}, 0, 1.0f, std::nullopt, "Arm");
  cluster.AddCell({0, 1, 0}, 0, 1.0f);
  Bounds box;
  std::vector<Point> points;
  LogCapture log;
  MB::AnalyzeCellCluster(cluster, s.root, box, points, &carried);

  ASSERT_EQ(s.root.childCount(), 2);
  EXPECT_EQ(s.root.GetChild(0)->gameObject().name, "Arm_Bone");
  // The one component is the transform, so nothing of a half-made clone is left behind.
  for (int k = 0; k < 2; ++k) EXPECT_EQ(s.root.GetChild(k)->gameObject().components().size(), 1u);
  // The error names the class that is not registered, once for each of the two cells.
  EXPECT_EQ(log.Count(LogLevel::Error, "TintedCellObject"), 2);
  EXPECT_EQ(points.size(), 2u);
}

// Each bone starts where its parent cell lies and points at its own cell, so a bone spans the link
// between the two. Bones, bind poses and points share one index, in pre-order: a cell, then its
// first child's whole subtree, then the next child.
TEST(MetaballBuilderEntryPoints, BonesHangBelowTheirParentsAtTheParentCell) {
  BuilderScene s;
  // Root is moved, turned and scaled, so that a mix-up of world space and root's space cannot pass
  // unseen.
  s.root.localPosition({5, 1, -2});
  s.root.localRotation(Rot::Euler(0, 90, 30));
  s.root.localScale({2, 2, 2});
  // R -> A -> A1, R -> B; pre-order R, A, A1, B.
  const auto r = SkinnedMetaballCell::Create();
  r->radius = 1;
  r->CalcRotation();
  const auto a = r->AddChild({0, 1, 0}, 0.5f);
  const auto a1 = a->AddChild({1, 1, 0}, 0.5f);
  const auto b = r->AddChild({0, 0, -1}, 0.5f);
  a1->tag = "Hand";
  const std::shared_ptr<SkinnedMetaballCell> cells[] = {r, a, a1, b};
  // Indexes into cells above; -1 marks the root cell, which has no parent.
  const int parentIndex[] = {-1, 0, 1, 0};

  Bounds box;
  std::vector<Ref<Transform>> bones;
  std::vector<Matrix4x4> bindPoses;
  std::vector<Point> points;
  MB::AnalyzeCellClusterWithSkeleton(*r, s.root, box, bones, bindPoses, points);

  ASSERT_EQ(bones.size(), 4u);
  ASSERT_EQ(bindPoses.size(), 4u);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(bones[2]->gameObject().name, "Hand_Bone");
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const Transform& bone = *bones[k];
    const SkinnedMetaballCell& cell = *cells[k];
    EXPECT_EQ(points[k].center, cell.modelPosition) << "point k and bone k belong to one cell";
    if (parentIndex[k] < 0) {
      EXPECT_EQ(bone.parent(), &s.root);
      EXPECT_EQ(bone.localPosition(), Vector3(0.0f)) << "a root bone sits at root's origin, not at its cell";
      ExpectSameRotation(bone.localRotation(), cell.modelRotation);
    } else {
      const SkinnedMetaballCell& parent = *cells[parentIndex[k]];
      EXPECT_EQ(bone.parent(), bones[parentIndex[k]].get());
      // For example, bone 2 belongs to A1 and sits at A's cell, (0, 1, 0) in root's space.
      ExpectNear(bone.position(), s.root.TransformPoint(parent.modelPosition), 1e-4f);
      // Takes root's own turn out of the bone's world rotation, which leaves the rotation in the
      // space the cells use.
      ExpectSameRotation(glm::inverse(s.root.rotation()) * bone.rotation(), cell.modelRotation);
      // The bone's forward axis points from the parent cell to its own cell.
      const Vector3 local = Mat::MultiplyPoint3x4(bindPoses[k], cell.modelPosition);
      ExpectNear(local, {0, 0, glm::length(cell.modelPosition - parent.modelPosition)}, 1e-4f);
    }
    // A bind pose takes a point from root's space to the bone's. Root's placement is in both
    // factors and cancels out, which is why the lengths above come out in cell units although root
    // is scaled by 2.
    ExpectNear(bindPoses[k], bone.worldToLocalMatrix() * s.root.localToWorldMatrix());
  }
}

TEST(MetaballBuilderEntryPoints, RootAndOneChild) {
  BuilderScene s;
  const auto r = SkinnedMetaballCell::Create();
  r->radius = 1;
  r->CalcRotation();
  const auto child = r->AddChild({0, 1, 0}, 0.5f);
  MeshPtr mesh;
  std::vector<Ref<Transform>> bones;
  const std::string message =
      MB::Instance().CreateMeshWithSkeleton(*r, s.root, 0.25f, 0.1f, s.uDir, s.vDir, s.uvOffset, mesh, bones);
  EXPECT_EQ(message, "");
  ASSERT_EQ(bones.size(), 2u);
  EXPECT_EQ(bones[1]->parent(), bones[0].get());
  ExpectNear(bones[1]->position(), Vector3(0.0f));  // at the root cell
  ASSERT_EQ(mesh->bindposes().size(), 2u);
  // Root is not moved here, so its matrix is the identity and drops out of the bind pose.
  ExpectNear(mesh->bindposes()[1], bones[1]->worldToLocalMatrix());
  ExpectNear(Mat::MultiplyPoint3x4(mesh->bindposes()[1], child->modelPosition), {0, 0, 1}, 1e-5f);
  EXPECT_GT(mesh->vertexCount(), 0);
  EXPECT_EQ(mesh->boneWeights().size(), mesh->vertices().size());

  // The same build straight through the sampler, over the box (-1, -1, -1) to (1, 1.5, 1).
  const Vector3 min{-1, -1, -1}, max{1, 1.5f, 1};
  Bounds box;
  box.center = (min + max) * 0.5f;
  // Derived from the corners by the same formula as in the analysis: centre (0, 0.25, 0), extents
  // (1, 1.25, 1). The meshes are compared exactly, so even a rounding difference here could fail
  // the test.
  box.extents = (max - min) * 0.5f;
  std::vector<Point> points(2);
  points[0].radius = 1;
  points[0].density = 1;
  points[1].center = {0, 1, 0};
  points[1].radius = 0.5f;
  points[1].density = 1;
  ExpectSameMesh(*mesh, s.Direct(box, 0.1f, points, true));
}

TEST(MetaballBuilderEntryPoints, SamplingBoxAndSpacing) {
  // Cells: one at the origin and one sticking far out, so that a fixed box visibly replaces
  // the cells' box.
  struct Case {
    const char* name;
    std::optional<Bounds> fixed;
    float gridCellSize;
    bool autoSize;
    float quality;
    Bounds expectedBox;
    float expectedSpacing;
  } cases[] = {
      {"the cells' box", std::nullopt, 0.25f, false, 0.2f, Bounds::FromMinMax({-1, -1, -1}, {7, 1, 1}), 0.25f},
      {"a fixed box replaces it", BoxOfSize({2, 2, 2}), 0.1f, false, 0.2f, BoxOfSize({2, 2, 2}), 0.1f},
      // Quality 0.2 wants 200,000 cells: the edge of a cube of volume 8 / 200,000 is
      // 0.0341995 (58 x 58 x 58 = 195,112 cells made). Computed with the exponent 0.33333334,
      // a hair above one third, it lands one ulp below the cube root's float (0x1.182996p-5).
      {"automatic spacing on (2, 2, 2)", BoxOfSize({2, 2, 2}), 7, true, 0.2f, BoxOfSize({2, 2, 2}), 0x1.182994p-5f},
      // The cube root of 1,000 / 200,000 = 0.005 is 0.1709976, here exactly its float.
      {"automatic spacing on (10, 10, 10)", BoxOfSize({10, 10, 10}), 7, true, 0.2f, BoxOfSize({10, 10, 10}),
       0x1.5e33fcp-3f},
      // 1,000,000 cells on 1,000 cubic units: an edge of 0.1, one ulp below 0.1f.
      {"quality above 1 acts as 1", BoxOfSize({10, 10, 10}), 7, true, 3.0f, BoxOfSize({10, 10, 10}),
       0x1.999998p-4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuilderScene s;
    MetaballCellCluster cluster;
    cluster.AddCell({0, 0, 0}, 0, 1.0f, Color(0, 1, 0));
    // This cell covers x from 5 to 7, while the largest fixed box ends at 5. If the cells' box
    // were used by mistake, the mesh would have a second ball.
    cluster.AddCell({6, 0, 0}, 0, 1.0f, Color(0, 0, 1));
    std::vector<Point> points;
    Bounds unused;
    // Run only for the points; its box is dropped, as the expected box comes from the case.
    MB::AnalyzeCellCluster(cluster, s.root, unused, points);
    MeshPtr mesh;
    EXPECT_EQ(s.Build(cluster, c.gridCellSize, mesh, c.fixed, c.autoSize, c.quality), "");
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->vertexCount(), 0);
    // The expected spacing is compared through the mesh: a spacing one ulp off moves the samples,
    // and the vertices then differ. The automatic cases pass a cell size of 7, which has to be
    // ignored; the one with quality 3 would want 3,000,000 cells if it were not cut to 1.
    ExpectSameMesh(*mesh, s.Direct(c.expectedBox, c.expectedSpacing, points, false));
    EXPECT_TRUE(mesh->boneWeights().empty());
  }
}

// The core from points to a mesh runs with no world at all, and gives what the entry point
// with its per-cell objects gives, refusals included.
TEST(MetaballBuilderEntryPoints, TheCoreNeedsNoSceneAndMatchesTheEntryPoint) {
  MetaballCellCluster cluster;
  cluster.AddCell({0, 0, 0}, 0, 1.0f, Color(0, 1, 0));
  cluster.AddCell({0.8f, 0.5f, 0}, 0, 0.7f, Color(0, 0, 1));
  struct Case {
    const char* name;
    MetaballBuildDef def;
  } cases[] = {
      {"defaults", {}},
      {"reversed, fixed box, no colour",
       {.powerThreshold = 0.25f, .bReverse = true, .fixedBounds = BoxOfSize({3, 3, 3}), .withColor = false}},
      {"automatic spacing", {.bAutoGridSize = true, .autoGridQuarity = 0.05f}},
      {"refused", {.gridCellSize = 0.001f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the block, since this mesh has to outlive the scene it was built in.
    MeshPtr viaObjects;
    std::string expected;
    {
      BuilderScene s;
      expected = MB::Instance().CreateMesh(cluster, s.root, c.def, viaObjects);
    }
    // The block above has ended and taken its world with it. Were one still current, the core
    // could lean on it without the test noticing.
    ASSERT_EQ(World::current(), nullptr);
    std::vector<Point> points;
    // Gives the same points and box as the analysis, but makes no objects.
    const Bounds cellBounds = MB::CollectCellPoints(cluster, points);
    Mesh mesh;
    // The messages have to match too. The refused case asks for about 2500 x 2200 x 2000 cells,
    // far over the limit, and both routes then leave an empty mesh.
    EXPECT_EQ(MB::Instance().CreateMeshFromPoints(points, cellBounds, c.def, false, mesh), expected);
    ExpectSameMesh(mesh, *viaObjects);
  }
}

// The count is the product of the cells along the three axes, and exactly 1,000,000 is still
// accepted. It has to be worked out in floating point: 2^24 cells per axis make 2^72, which a
// 64-bit integer would turn into 0 and let through. A zero or negative spacing counts as
// infinitely many cells. A side of length 0 counts as one layer, so the flat box gives 2000 x 2000
// x 1 = 4,000,000.
TEST(MetaballBuilderEntryPoints, CellLimit) {
  struct Case {
    const char* name;
    Vector3 size;
    float spacing;
    const char* count;  // as the message writes it, or null when accepted
  } cases[] = {
      {"200 x 200 x 200", {10, 10, 10}, 0.05f, "8000000"},
      {"100 x 100 x 100 is the limit", {10, 10, 10}, 0.1f, nullptr},
      {"101 x 100 x 100", {10.1f, 10, 10}, 0.1f, "1010000"},
      {"2^24 per axis would wrap a 64-bit product to 0", {16384, 16384, 16384}, 0.0009765625f, "4.722366e+21"},
      {"the smallest positive spacing", {1, 1, 1}, std::numeric_limits<float>::denorm_min(), "inf"},
      {"zero spacing", {1, 1, 1}, 0.0f, "inf"},
      {"negative spacing", {1, 1, 1}, -0.1f, "inf"},
      {"a flat box still spans two axes", {10, 10, 0}, 0.005f, "4000000"},
      {"a flat box within the limit", {10, 10, 0}, 0.1f, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuilderScene s;
    MetaballCellCluster cluster;
    cluster.AddCell({0, 0, 0}, 0, 0.5f, std::nullopt, "Arm");
    MeshPtr mesh;
    const std::string message = s.Build(cluster, c.spacing, mesh, BoxOfSize(c.size));
    ASSERT_NE(mesh, nullptr) << "a new mesh also on failure";
    EXPECT_EQ(s.root.childCount(), 1) << "the cell objects are made whatever the outcome";
    if (c.count == nullptr) {
      EXPECT_EQ(message, "");
      EXPECT_GT(mesh->vertexCount(), 0);
    } else {
      // The whole message is compared, including the way the count is written: large values go to
      // exponent form with seven digits.
      EXPECT_EQ(message, std::string("Too many grid cells for building mesh (") + c.count + " > 1000000 )." +
                             kSecondLine);
      // A refused build leaves the new mesh empty, so a caller may use it without reading the
      // message first.
      EXPECT_EQ(mesh->vertexCount(), 0);
      EXPECT_TRUE(mesh->triangles().empty());
    }
  }
}

// Bones and bind poses are made even when the cell limit refuses the surface. At spacing 0.05 the
// fixed box needs 200 cells per axis, 8,000,000 in all; the caller gets the message, both bones
// and a mesh that has bind poses but no vertices.
TEST(MetaballBuilderEntryPoints, RefusedTreeKeepsBonesAndBindPoses) {
  BuilderScene s;
  const auto r = SkinnedMetaballCell::Create();
  r->radius = 1;
  r->CalcRotation();
  r->AddChild({0, 1, 0}, 0.5f);
  MeshPtr mesh;
  std::vector<Ref<Transform>> bones;
  const std::string message = MB::Instance().CreateMeshWithSkeleton(
      *r, s.root, 0.25f, 0.05f, s.uDir, s.vDir, s.uvOffset, mesh, bones, nullptr, false, BoxOfSize({10, 10, 10}));
  EXPECT_EQ(message, std::string("Too many grid cells for building mesh (8000000 > 1000000 ).") + kSecondLine);
  ASSERT_EQ(bones.size(), 2u);
  EXPECT_EQ(bones[0]->parent(), &s.root);
  ASSERT_EQ(mesh->bindposes().size(), 2u);
  ExpectNear(mesh->bindposes()[1], bones[1]->worldToLocalMatrix() * s.root.localToWorldMatrix());
  EXPECT_EQ(mesh->vertexCount(), 0);
}

// The cell the walk is started from is treated as the root even though it has a parent of its own.
// Its bone hangs directly below root at the origin, r gets no bone, and only the cells below the
// starting one follow.
TEST(MetaballBuilderEntryPoints, WalkStartedInsideATreePlacesItsFirstCellLikeARoot) {
  BuilderScene s;
  const auto r = SkinnedMetaballCell::Create();
  r->CalcRotation();
  const auto a = r->AddChild({0, 2, 0}, 0.5f);
  a->AddChild({0, 3, 0}, 0.5f);
  Bounds box;
  std::vector<Ref<Transform>> bones;
  std::vector<Matrix4x4> bindPoses;
  std::vector<Point> points;
  MB::AnalyzeCellClusterWithSkeleton(*a, s.root, box, bones, bindPoses, points);
  ASSERT_EQ(bones.size(), 2u);
  EXPECT_EQ(bones[0]->parent(), &s.root);
  EXPECT_EQ(bones[0]->localPosition(), Vector3(0.0f));
  EXPECT_EQ(bones[1]->parent(), bones[0].get());
  // The second bone still sits at the cell above it, which is a at (0, 2, 0).
  ExpectNear(bones[1]->position(), a->modelPosition);
}

// A skinned build of a chain of 100,000 cells, a helix: each bone hangs below the one before, at
// the cell before, for a bounded number of world poses per bone however deep it hangs. It runs
// on a small stack, so that neither the build nor the world's teardown of the chain may recurse
// over it.
void BuildAndTearDownALongSkinnedChain() {
  constexpr int kCells = 100000;
  // Declared first and so destroyed last among the scene's users: the world is torn down when this
  // function returns, still on the small stack.
  BuilderScene s;
  s.root.localPosition({1, 2, 3});
  const auto r = SkinnedMetaballCell::Create();
  r->CalcRotation();
  std::shared_ptr<SkinnedMetaballCell> tip = r;
  for (int i = 1; i < kCells; ++i) {
    // A circle of radius 4 that rises by 0.002 per cell and closes a turn about every 63 cells.
    const float a = 0.1f * static_cast<float>(i);
    tip = tip->AddChild({4.0f * std::cos(a), 0.02f * a, 4.0f * std::sin(a)}, 0.5f, 0.0f);
  }
  // Read after root has been moved and the cells are made, so that only the analysis is counted.
  const std::int64_t before = EngineContext::Current().worldPoseUpdates;
  Bounds box;
  std::vector<Ref<Transform>> bones;
  std::vector<Matrix4x4> bindPoses;
  std::vector<Point> points;
  MB::AnalyzeCellClusterWithSkeleton(*r, s.root, box, bones, bindPoses, points);
  // At most 300,000 updates for the whole chain. Recomputing every ancestor for each bone would
  // take about 5,000,000,000.
  EXPECT_LE(EngineContext::Current().worldPoseUpdates - before, 3 * kCells);

  ASSERT_EQ(bones.size(), static_cast<size_t>(kCells));
  ASSERT_EQ(bindPoses.size(), static_cast<size_t>(kCells));
  int misplaced = 0;
  // Counts the wrong parents instead of checking each one, so that a fault gives one failure and
  // not up to 99,999. Bone 0 is skipped, as it hangs below root.
  for (int k = 1; k < kCells; ++k) misplaced += bones[k]->parent() == bones[k - 1].get() ? 0 : 1;
  EXPECT_EQ(misplaced, 0);
  const Transform& last = *bones.back();
  // The last bone sits at the last cell but one. The tolerance is wider than in the short trees,
  // since rounding adds up through 100,000 nested transforms.
  ExpectNear(last.position(), s.root.TransformPoint(tip->parent.lock()->modelPosition), 1e-2f);
  ExpectNear(bindPoses.back(), last.worldToLocalMatrix() * s.root.localToWorldMatrix());
}

TEST(MetaballBuilderEntryPoints, ALongChainBuildsInLinearTimeWithoutRecursion) {
  // The body is a function of its own so that all of it, the scene's destruction included, runs on
  // the small stack, where one call level per bone would overflow.
  test::OnASmallStack(BuildAndTearDownALongSkinnedChain);
}

}  // namespace
}  // namespace sg
