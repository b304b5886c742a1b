/*
 * Runs the Utils helpers on small inputs built in memory and compares what they return or change
 * with hand-written expectations. The scene tests each build a fresh object tree, attach marker
 * components or take weak references, then check object identity and order instead of contents.
 * The enum test depends on the name table specialised for its own enum, whose type name must
 * reappear in the error text. Tests with many inputs loop over a local table and add a trace, so a
 * failure names its row.
 */
#include "metaball/model/Utils.h"

#include "engine/graphics/Mesh.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sg {
namespace {

enum class Fruit { Apple, Pear, Quince };

}  // namespace

// An explicit specialization must stand in a namespace that encloses the template, so the unnamed
// namespace is closed before it and reopened after it.
template <>
struct EnumNames<Fruit> {
  static constexpr std::string_view typeName = "sg::Fruit";
  static constexpr EnumMember<Fruit> members[] = {
      {Fruit::Apple, "Apple"}, {Fruit::Pear, "Pear"}, {Fruit::Quince, "Quince"}};
};

namespace {

struct Marker : Component {};
struct SpecialMarker : Marker {};

// root -> a -> (a1, a2), root -> b, each object named after its place.
struct Hierarchy {
  // Members initialise in declaration order: the world must come first, and each parent before its
  // children, because Child() uses both. Creating a1 before a2 also fixes the sibling order that
  // the pre-order test expects.
  test::TestWorld t;
  SceneObject& root = t.Create("root");
  SceneObject& a = Child(root, "a");
  SceneObject& a1 = Child(a, "a1");
  SceneObject& a2 = Child(a, "a2");
  SceneObject& b = Child(root, "b");

  SceneObject& Child(SceneObject& parent, const char* name) {
    SceneObject& o = t.Create(name);
    o.transform().SetParent(&parent.transform());
    return o;
  }
};

TEST(Utils, FindComponentInParentsPrefersTheNearestObject) {
  struct Case {
    const char* name;
    std::vector<const char*> carriers;  // objects that get a Marker, in this order
    const char* start;
    const char* expected;  // object whose Marker is found, or null
  } cases[] = {
      {"own component before an ancestor's", {"root", "a1"}, "a1", "a1"},
      {"nearest ancestor", {"root", "a"}, "a1", "a"},
      {"only the root carries one", {"root"}, "a2", "root"},
      {"a sibling does not count", {"a2"}, "a1", nullptr},
      {"none anywhere", {}, "a1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tree for each row keeps markers of earlier rows from being found.
    Hierarchy h;
    for (const char* carrier : c.carriers) h.t.world.Find(carrier)->AddComponent<Marker>();
    Marker* found = Utils::FindComponentInParents<Marker>(h.t.world.Find(c.start)->transform());
    if (c.expected == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->gameObject().name, c.expected);
    }
  }
}

TEST(Utils, FindComponentInParentsMatchesDerivedTypes) {
  Hierarchy h;
  auto& special = h.root.AddComponent<SpecialMarker>();
  EXPECT_EQ(Utils::FindComponentInParents<Marker>(h.a1.transform()), &special);
  EXPECT_EQ(Utils::FindComponentInParents<SpecialMarker>(h.a1.transform()), &special);
}

TEST(Utils, GetComponentsRecursiveIsPreOrderAndOnePerObject) {
  Hierarchy h;
  // Markers are added in the reverse of tree order, so a result in creation order would fail.
  Marker& b = h.b.AddComponent<Marker>();
  Marker& a2 = h.a2.AddComponent<Marker>();
  Marker& a1 = h.a1.AddComponent<Marker>();
  h.a1.AddComponent<Marker>();  // a second one on the same object is not listed
  EXPECT_EQ(Utils::GetComponentsRecursive<Marker>(h.root.transform()), (std::vector<Marker*>{&a1, &a2, &b}));

  // The start object itself counts and comes first, and a derived component is listed under its
  // base type.
  Marker& root = h.root.AddComponent<SpecialMarker>();
  EXPECT_EQ(Utils::GetComponentsRecursive<Marker>(h.root.transform()),
            (std::vector<Marker*>{&root, &a1, &a2, &b}));
  EXPECT_EQ(Utils::GetComponentsRecursive<Marker>(h.a.transform()), (std::vector<Marker*>{&a1, &a2}));
  // The only SpecialMarker sits on the root, above the start, and the plain Markers below a do not
  // match the derived type.
  EXPECT_TRUE(Utils::GetComponentsRecursive<SpecialMarker>(h.a.transform()).empty());
}

TEST(Utils, DestroyChildrenDetachesAtOnceAndDestroysAtTheEndOfTheFrame) {
  Hierarchy h;
  // Ref turns false once its object is destroyed, whereas the plain references in Hierarchy would
  // dangle after the Step below.
  Ref<SceneObject> a(h.a), a1(h.a1), b(h.b);
  Utils::DestroyChildren(h.root.transform());
  EXPECT_EQ(h.root.transform().childCount(), 0);
  EXPECT_EQ(h.a.transform().parent(), nullptr);
  EXPECT_TRUE(a && b) << "the objects exist until the end of the frame";
  EXPECT_EQ(h.a.transform().childCount(), 2) << "grandchildren stay with their parent";
  h.t.Step();
  EXPECT_FALSE(a || a1 || b);
  EXPECT_NE(h.t.world.Find("root"), nullptr);

  Utils::DestroyChildren(h.root.transform());  // no children: nothing happens
  h.t.Step();
  EXPECT_NE(h.t.world.Find("root"), nullptr);
}

TEST(Utils, StringToEnumType) {
  struct Case {
    const char* value;
    Fruit expected;
  } cases[] = {
      {"", Fruit::Pear},  // empty: the default
      {"Apple", Fruit::Apple},
      {"Quince", Fruit::Quince},
      {"Pear", Fruit::Pear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Utils::StringToEnumType(c.value, Fruit::Pear), c.expected);
  }

  // Matching is exact: case counts, spaces are not trimmed, and neither numbers nor comma lists
  // are accepted.
  for (const char* bad : {"apple", " Apple", "Apple ", "Plum", "1", "Apple,Pear"}) {
    SCOPED_TRACE(bad);
    try {
      Utils::StringToEnumType(bad, Fruit::Pear);
      ADD_FAILURE() << "no error for a name of no member";
    } catch (const std::invalid_argument& e) {
      const std::string message = e.what();
      const std::string tail = "\nfailed to parse string [" + std::string(bad) + "] -> enum type [sg::Fruit]";
      // Guards the unsigned subtraction below, which would wrap for a shorter message, and demands
      // some parser text before the tail.
      ASSERT_GT(message.size(), tail.size());
      EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
      EXPECT_EQ(message.find('\n'), message.size() - tail.size()) << "the parser's message comes first, on one line";
    }
  }
}

TEST(Utils, ConvertMeshIntoWireFrame) {
  struct Case {
    const char* name;
    MeshTopology topology;
    std::vector<uint32_t> indices;
    MeshTopology expectedTopology;
    // Each triangle i, j, k becomes the pairs i-j, j-k, k-i. Shared edges are not merged: 0 1 2
    // and 2 1 3 give twelve indices, with edge 1-2 appearing once in each direction. Four indices
    // hold one whole triangle, so 7 is dropped and six remain.
    std::vector<uint32_t> expected;
  } cases[] = {
      {"two triangles", MeshTopology::Triangles, {0, 1, 2, 2, 1, 3}, MeshTopology::Lines,
       {0, 1, 1, 2, 2, 0, 2, 1, 1, 3, 3, 2}},
      {"no triangles", MeshTopology::Triangles, {}, MeshTopology::Lines, {}},
      {"an incomplete last triangle draws nothing", MeshTopology::Triangles, {4, 5, 6, 7}, MeshTopology::Lines,
       {4, 5, 5, 6, 6, 4}},
      {"lines are left alone", MeshTopology::Lines, {0, 1, 1, 2}, MeshTopology::Lines, {0, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    // Eight vertices keep the highest index used in the table, 7, in range.
    mesh.vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {3, 1, 0}});
    mesh.SetIndices(c.indices, c.topology);
    mesh.SetIndices({0, 1, 2}, MeshTopology::Triangles, 1);
    Utils::ConvertMeshIntoWireFrame(mesh);
    EXPECT_EQ(mesh.GetTopology(0), c.expectedTopology);
    EXPECT_EQ(mesh.GetIndices(0), c.expected);
    EXPECT_EQ(mesh.GetIndices(1), (std::vector<uint32_t>{0, 1, 2})) << "only submesh 0 changes";
    EXPECT_EQ(mesh.vertexCount(), 8);
  }
}

}  // namespace
}  // namespace sg
