// Nodes: densities and the editor drawing of a selected node.
#include "engine/core/Transform.h"
#include "engine/graphics/Gizmos.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix.h"
#include "metaball/model/MetaballRootNode.h"
#include "metaball/model/SkinnedMetaballSeed.h"
#include "metaball/model/StaticMetaballSeed.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

// The sign of the density carries the kind of node: 1 adds, -1 carves and 0 leaves the shape
// alone.
TEST(MetaballNode, Densities) {
  test::TestWorld t;
  MetaballNode& adding = t.Create().AddComponent<MetaballNode>();
  MetaballNode& carving = t.Create().AddComponent<MetaballNode>();
  carving.bSubtract = true;
  MetaballRootNode& root = t.Create().AddComponent<MetaballRootNode>();
  // Set to show that a root node's density stays 0 even when the carving flag is on.
  root.bSubtract = true;
  EXPECT_EQ(adding.Density(), 1.0f);
  EXPECT_EQ(carving.Density(), -1.0f);
  EXPECT_EQ(root.Density(), 0.0f);
  EXPECT_EQ(adding.Radius(), 1.0f);
  EXPECT_EQ(adding.baseColor, Color::white());
}

// Farthest line end from centre, per drawing colour.
float Reach(const GizmoList& list, const Color& color, const Vector3& centre) {
  // Distances are never negative, so -1 means that no line has this colour. For a wire sphere,
  // whose line ends lie on its surface, the result is the radius.
  float r = -1.0f;
  for (const auto& l : list.lines)
    if (l.color == color) r = std::max({r, Vec::Distance(l.from, centre), Vec::Distance(l.to, centre)});
  return r;
}

TEST(MetaballNode, SelectedNodeGizmos) {
  // Each row picks the seed type, the node's role and its place in the hierarchy, then states what
  // may be drawn. Without a seed there is no threshold to shrink the sphere, so the full node
  // radius of 2 is expected.
  struct Case {
    const char* name;
    bool tree, withSeed, carving, parentIsRoot, isSourceRoot;
    float sphere;  // expected wire sphere radius, -1 for none
    bool bone;
  };
  // Node radius 2, seed threshold 0.25: a lone cell meets it at 2 (1 - 0.5) = 1.
  const Case cases[] = {
      {"static seed", false, true, false, false, false, 1.0f, false},
      {"carving", false, true, true, false, false, 1.0f, false},
      {"no seed above", false, false, false, false, false, 2.0f, false},
      {"tree seed: bone from the parent node", true, true, false, false, false, 1.0f, true},
      {"tree seed below the root node: no bone", true, true, false, true, false, 1.0f, false},
      {"the seed's source root", false, true, false, false, true, -1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row, so no seed or node of an earlier row can be found.
    test::TestWorld t;
    SceneObject& seedObject = t.Create("Seed");
    MetaballSeedBase* seed = nullptr;
    if (c.withSeed) {
      // The casts give both branches the same type, which the conditional operator needs.
      seed = c.tree ? static_cast<MetaballSeedBase*>(&seedObject.AddComponent<SkinnedMetaballSeed>())
                    : static_cast<MetaballSeedBase*>(&seedObject.AddComponent<StaticMetaballSeed>());
      seed->powerThreshold = 0.25f;
    }
    SceneObject& parentObject = t.Create("Parent");
    parentObject.transform().SetParent(&seedObject.transform());
    // Parent and node end up 3 apart along z in world space, which is the length the bone must
    // have.
    parentObject.transform().position(Vector3(0, 1, 0));
    // A root node is also a MetaballNode, so one reference serves both cases.
    MetaballNode& parent =
        c.parentIsRoot ? parentObject.AddComponent<MetaballRootNode>() : parentObject.AddComponent<MetaballNode>();
    SceneObject& nodeObject = t.Create("Node");
    nodeObject.transform().SetParent(&parentObject.transform());
    nodeObject.transform().position(Vector3(0, 1, 3));
    MetaballNode& node = nodeObject.AddComponent<MetaballNode>();
    node.baseRadius = 2.0f;
    node.bSubtract = c.carving;
    // When the node itself is the source root it must draw neither sphere nor bone. In the other
    // rows with a seed, the parent takes that role.
    if (seed && c.isSourceRoot) seed->sourceRoot = &node;
    if (seed && !c.isSourceRoot) seed->sourceRoot = &parent;

    GizmoList list;
    // Gizmo calls go to this list while the scope lives.
    Gizmos::Scope scope(list);
    node.OnDrawGizmosSelected();
    // Colour and matrix are shared by all gizmo drawing, so the node has to put both back after
    // changing them.
    EXPECT_EQ(Gizmos::color(), Color::white());
    EXPECT_EQ(Gizmos::matrix(), Matrix4x4(1.0f));
    const Color sphereColor = c.carving ? Color::red() : Color::white();
    if (c.sphere < 0.0f) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    EXPECT_NEAR(Reach(list, sphereColor, Vector3(0, 1, 3)), c.sphere, 1e-4f);
    // Stops here on a wrong count, because the first mesh is indexed below.
    ASSERT_EQ(list.meshes.size(), c.bone ? 1u : 0u);
    if (!c.bone) continue;
    const GizmoList::MeshItem& bone = list.meshes[0];
    EXPECT_EQ(bone.color, Color::blue());
    ASSERT_EQ(bone.mesh->vertexCount(), 5);
    // Two triangles that share vertex 4, the tip.
    EXPECT_EQ(bone.mesh->triangles(), (std::vector<uint32_t>{0, 1, 4, 2, 3, 4}));
    // Placed at the parent, pointing at the node, as long as the distance.
    const Vector3 tip = Mat::MultiplyPoint3x4(bone.matrix, Vector3(0, 0, 1));
    // The mesh runs from 0 to 1 along its own z. The matrix must take its origin to the parent at
    // (0, 1, 0) and its tip to the node at (0, 1, 3), so z is stretched by 3.
    EXPECT_NEAR(Vec::Distance(Mat::MultiplyPoint3x4(bone.matrix, Vector3(0.0f)), Vector3(0, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(Vec::Distance(tip, Vector3(0, 1, 3)), 0.0f, 1e-5f);
  }

  // A root node (density 0) draws nothing.
  test::TestWorld t;
  MetaballRootNode& root = t.Create().AddComponent<MetaballRootNode>();
  GizmoList list;
  Gizmos::Scope scope(list);
  root.OnDrawGizmosSelected();
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace sg
