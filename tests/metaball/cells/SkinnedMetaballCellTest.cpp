/*
 * Checks trees of skinned metaball cells: how they grow, how they are walked and freed, which way
 * cells point, and how their positions become text and come back. Grow and SmallTree supply small
 * trees whose tags make the visiting order readable, while the long chain is built apart and run
 * on a small stack. Children are held by their parents through shared pointers, and the link back
 * up is weak, so several tests turn on which handles are still alive. Position text carries the
 * order of the cells but not their nesting.
 */
#include "metaball/cells/SkinnedMetaballCell.h"

#include "engine/math/Rotation.h"
#include "metaball/cells/PositionTextError.h"
#include "support/SmallStack.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace sg {
namespace {

using test::ExpectNear;

using Cell = std::shared_ptr<SkinnedMetaballCell>;

// A child below parent, never rejected.
Cell Grow(const Cell& parent, const Vector3& position, const std::string& tag) {
  // Coefficient 0 accepts even a spot already taken by another cell, so the returned child can be
  // used without a null check.
  Cell child = parent->AddChild(position, 1, 0);
  child->tag = tag;
  return child;
}

// R with children A (children A1, A2) and B.
struct SmallTree {
  // Members are initialised in declaration order, so a parent must be declared before its
  // children. That order also fixes the order of siblings, which the walk and text tests expect.
  Cell r = SkinnedMetaballCell::Create();
  Cell a = Grow(r, {0, 1, 0}, "A");
  Cell a1 = Grow(a, {0, 2, 0}, "A1");
  Cell a2 = Grow(a, {1, 2, 0}, "A2");
  Cell b = Grow(r, {3, 0, 0}, "B");
  SmallTree() { r->tag = "R"; }
};

// Runs both walks over the same subtree and requires the same order from each. Every tag is
// followed by a space, so expected strings end in one too.
std::string Walk(const SkinnedMetaballCell& cell) {
  std::string skinned, plain;
  cell.DoForeachSkinnedCell([&](const Cell& c) { skinned += c->tag + " "; });
  cell.DoForeachCell([&](const std::shared_ptr<MetaballCell>& c) { plain += c->tag + " "; });
  EXPECT_EQ(skinned, plain);
  return skinned;
}

TEST(SkinnedMetaballCell, WalksInPreOrderAndCountsWhatItWalks) {
  SmallTree t;
  struct Case {
    Cell cell;
    const char* order;
    int count;
  } cases[] = {{t.r, "R A A1 A2 B ", 5}, {t.a, "A A1 A2 ", 3}, {t.a2, "A2 ", 1}, {t.b, "B ", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(*c.cell), c.order);
    EXPECT_EQ(c.cell->CellCount(), c.count);
  }
}

// The chain is one child per cell, so a walk or destructor that called itself per level would need
// 100000 nested frames.
void WalkAndFreeALongChain() {
  constexpr int kCells = 100000;
  std::shared_ptr<SkinnedMetaballCell> root = SkinnedMetaballCell::Create();
  std::weak_ptr<SkinnedMetaballCell> leaf;
  {
    // The handle to the tip lives only in this block. If it outlived it, the leaf would stay owned
    // from outside and could not expire at the end.
    std::shared_ptr<SkinnedMetaballCell> tip = root;
    // Starts at 1 because the root is already the first cell; 99999 children bring the count to
    // 100000.
    for (int i = 1; i < kCells; ++i) tip = tip->AddChild(Vector3(0.0f, 0.0f, static_cast<float>(i)), 0.5f, 0.0f);
    leaf = tip;
  }
  EXPECT_EQ(root->CellCount(), kCells);
  int walked = 0;
  root->DoForeachSkinnedCell([&walked](const std::shared_ptr<SkinnedMetaballCell>&) { ++walked; });
  EXPECT_EQ(walked, kCells);
  EXPECT_EQ(leaf.lock()->Root(), root);
  // A cell still held elsewhere keeps its own subtree when the rest of the tree goes.
  std::shared_ptr<SkinnedMetaballCell> middle = root;
  // After 50000 steps down from the root, 50000 cells lie above this one, which leaves 50000 in
  // its subtree, itself included.
  for (int i = 0; i < kCells / 2; ++i) middle = middle->children.front();
  root.reset();
  EXPECT_EQ(middle->CellCount(), kCells / 2);
  EXPECT_FALSE(leaf.expired());
  // This was the last outside handle, so the lower half of the chain goes with it, down to the
  // leaf.
  middle.reset();
  EXPECT_TRUE(leaf.expired());
}

TEST(SkinnedMetaballCell, AChainOfAHundredThousandCellsIsCountedWalkedAndFreedWithoutRecursion) {
  test::OnASmallStack(WalkAndFreeALongChain);
}

TEST(SkinnedMetaballCell, AddChildSetsUpTheChild) {
  Cell root = SkinnedMetaballCell::Create();
  root->baseColor = {0.2f, 0.4f, 0.6f};
  root->radius = 3;
  // The colour comes from the parent, but the radius is the argument: 1.5 here, not the root's 3.
  const Cell child = root->AddChild({0, 5, 0}, 1.5f);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent.lock(), root);
  EXPECT_EQ(root->children, std::vector<Cell>{child});
  EXPECT_EQ(child->baseColor, root->baseColor);
  EXPECT_EQ(child->radius, 1.5f);
  EXPECT_EQ(child->BaseRadius(), 1.5f);
  EXPECT_EQ(child->distanceFromRoot, 1);
  EXPECT_EQ(child->AddChild({0, 9, 0}, 1)->distanceFromRoot, 2);
  EXPECT_EQ(child->density, 1.0f);
  EXPECT_TRUE(child->tag.empty());
}

// A new cell is refused when it lies closer to some cell of the tree than its own radius scaled by
// the coefficient. The comparison is strict: B is at x = 3, so with radius 1 a cell at x = 4 is
// accepted and one at 3.999 is refused. Coefficient -1 refuses like 1 because it is squared. A
// radius of 0.4 fits 0.5 away from B, although B's own radius is 1.
TEST(SkinnedMetaballCell, AddChildTestsTheWholeTree) {
  struct Case {
    const char* name;
    const char* parent;
    Vector3 position;
    float radius;
    float coef;
    bool accepted;
  } cases[] = {
      {"near a cell of another branch", "B", {0.5f, 2, 0}, 1, 1, false},  // 0.5 from A1
      {"near the root, added deep", "A2", {0.5f, 0, 0}, 1, 1, false},
      {"exactly at the radius", "B", {4, 0, 0}, 1, 1, true},
      {"just inside the radius", "B", {3.999f, 0, 0}, 1, 1, false},
      {"coefficient 0 on a cell", "B", {3, 0, 0}, 1, 0, true},
      {"coefficient enters squared", "A", {0.5f, 2, 0}, 1, -1, false},
      {"only the new radius counts", "B", {3.5f, 0, 0}, 0.4f, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTree t;
    // The table names parents instead of holding cells because each case builds its own tree, so
    // an accepted child cannot disturb the next case.
    const Cell parent = std::string(c.parent) == "B" ? t.b : std::string(c.parent) == "A" ? t.a : t.a2;
    const std::vector<Cell> before = parent->children;
    const Cell child = parent->AddChild(c.position, c.radius, c.coef);
    EXPECT_EQ(child != nullptr, c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(parent->children, before);
    }
    // Counting from the root also catches a refused cell that was attached somewhere other than
    // under the chosen parent.
    EXPECT_EQ(t.r->CellCount(), c.accepted ? 6 : 5);
  }
}

TEST(SkinnedMetaballCell, Predicates) {
  Cell root = SkinnedMetaballCell::Create();
  EXPECT_TRUE(root->IsRoot());
  // A root counts as a branch however few children it has, so a lone root is branch and terminal
  // at once.
  EXPECT_TRUE(root->IsBranch());
  EXPECT_TRUE(root->IsTerminal());
  const Cell child = Grow(root, {0, 1, 0}, "c");
  EXPECT_TRUE(root->IsBranch());  // a root with one child still branches
  EXPECT_FALSE(root->IsTerminal());
  EXPECT_FALSE(child->IsRoot());
  EXPECT_TRUE(child->IsTerminal());
  EXPECT_FALSE(child->IsBranch());
  const Cell grandchild = Grow(child, {0, 2, 0}, "g");
  Grow(child, {0, 3, 0}, "h");
  EXPECT_TRUE(child->IsBranch());
  EXPECT_EQ(grandchild->Root(), root);
  EXPECT_EQ(root->Root(), root);
}

// In each row the distance from a branch is the smaller of the other two branch distances: a has 1
// up and 0 down, giving 0. The step onto a branching child is not counted, hence 0 down for a
// although b is one below. The largest int means that no branch lies below. Without links, the
// link count stops at a branching cell or the root, so c gives 1 and y gives 2.
TEST(SkinnedMetaballCell, DistancesOnChains) {
  constexpr int kNone = std::numeric_limits<int>::max();
  // Chain root -> a -> b -> {c, d}, and chain root -> x -> y with y terminal.
  Cell root = SkinnedMetaballCell::Create();
  const Cell a = Grow(root, {0, 1, 0}, "a");
  const Cell b = Grow(a, {0, 2, 0}, "b");
  const Cell c = Grow(b, {0, 3, 0}, "c");
  Grow(b, {1, 3, 0}, "d");
  Cell other = SkinnedMetaballCell::Create();
  const Cell x = Grow(other, {0, 1, 0}, "x");
  const Cell y = Grow(x, {0, 2, 0}, "y");
  struct Case {
    Cell cell;
    int fromBranch, fromLastBranch, toNextBranch, fromLastLink;
  } cases[] = {
      {root, 0, 0, 0, 0},
      {a, 0, 1, 0, 1},  // b branches below a
      {b, 0, 0, 0, 0},
      {c, 1, 1, kNone, 1},
      {x, 1, 1, kNone, 1},  // every path down ends in a terminal cell
      {y, 2, 2, kNone, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cell->tag);
    EXPECT_EQ(k.cell->DistanceFromBranch(), k.fromBranch);
    EXPECT_EQ(k.cell->DistanceFromLastBranch(), k.fromLastBranch);
    EXPECT_EQ(k.cell->DistanceToNextBranch(), k.toNextBranch);
    EXPECT_EQ(k.cell->DistanceFromLastLink(), k.fromLastLink);
  }
  x->links.push_back(c);  // a cross link stops the count at x
  EXPECT_EQ(y->DistanceFromLastLink(), 1);
  EXPECT_EQ(x->DistanceFromLastLink(), 0);
}

TEST(SkinnedMetaballCell, RotationPointsForwardFromParentToCell) {
  Cell root = SkinnedMetaballCell::Create();
  ExpectNear(Rot::Rotate(root->modelRotation, Vec3::forward), Vec3::forward);  // no rotation until asked
  root->CalcRotation();
  ExpectNear(Rot::Rotate(root->modelRotation, Vec3::forward), Vec3::up);

  struct Case {
    Vector3 parentPosition, position;
  } cases[] = {{{0, 0, 0}, {0, 2, 0}}, {{0, 0, 0}, {3, 0, 0}}, {{1, 1, 1}, {1, 1, -4}}, {{0, 2, 0}, {1, 3, 1}}};
  for (const Case& c : cases) {
    // The root moves for each case while children of earlier cases stay attached; coefficient 0
    // keeps them from blocking new ones.
    root->modelPosition = c.parentPosition;
    const Cell child = root->AddChild(c.position, 1, 0);
    // The grandchild sits one unit along z from its parent, so it must point forward whichever way
    // that parent points: rotations are in model space, not relative to the parent.
    const Cell grandchild = child->AddChild(c.position + Vector3(0, 0, 1), 1, 0);
    ExpectNear(Rot::Rotate(child->modelRotation, Vec3::forward), glm::normalize(c.position - c.parentPosition));
    ExpectNear(Rot::Rotate(grandchild->modelRotation, Vec3::forward), Vec3::forward);
  }
}

TEST(SkinnedMetaballCell, TreeTextListsPositionsInPreOrder) {
  SmallTree t;
  EXPECT_EQ(t.r->GetStringExpression(),
            "(0.000, 0.000, 0.000);(0.000, 1.000, 0.000);(0.000, 2.000, 0.000);(1.000, 2.000, 0.000);"
            "(3.000, 0.000, 0.000)");
  EXPECT_EQ(t.a2->GetStringExpression(), "(1.000, 2.000, 0.000)");
}

TEST(SkinnedMetaballCell, TreeTextReadsBackAsARootWithChildren) {
  SmallTree t;
  // Moves only the root; the children keep their model positions. The directions checked below
  // therefore start at (0, -1, 0), so B at (3, 0, 0) points along (3, 1, 0).
  t.r->modelPosition = {0, -1, 0};
  const Cell root = SkinnedMetaballCell::ConstructFromString(t.r->GetStringExpression(), 0.75f);
  EXPECT_TRUE(root->IsRoot());
  EXPECT_EQ(root->modelPosition, Vector3(0, -1, 0));
  EXPECT_EQ(root->radius, 0.75f);
  EXPECT_EQ(root->baseColor, Vector3(0, 0, 0));
  ExpectNear(Rot::Rotate(root->modelRotation, Vec3::forward), Vec3::up);
  ASSERT_EQ(root->children.size(), 4u);  // flattened: every further cell is a direct child
  const Vector3 expected[] = {{0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {3, 0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    const Cell& child = root->children[i];
    EXPECT_EQ(child->modelPosition, expected[i]);
    EXPECT_EQ(child->distanceFromRoot, 1);
    EXPECT_EQ(child->radius, 0.75f);
    EXPECT_TRUE(child->IsTerminal());
    ExpectNear(Rot::Rotate(child->modelRotation, Vec3::forward), glm::normalize(expected[i] - Vector3(0, -1, 0)));
  }
  // The text is equal although the nesting is lost, because the flattened children stand in the
  // pre-order in which they were written.
  EXPECT_EQ(root->GetStringExpression(), t.r->GetStringExpression());

  // Two items at the same place: none is rejected.
  EXPECT_EQ(SkinnedMetaballCell::ConstructFromString("(1, 1, 1);(1, 1, 1);(1, 1, 1)", 1)->CellCount(), 3);
}

TEST(SkinnedMetaballCell, MalformedTreeTextRaises) {
  // Empty text and a semicolon at either end each yield an empty item, which is refused like a
  // malformed one.
  for (const char* text : {"", "(1, 2, 3);", "(1, 2, 3);(4, 5", ";(1, 2, 3)", "(1, 2, 3);(a, b, c);(4, 5, 6)"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(SkinnedMetaballCell::ConstructFromString(text, 1), PositionTextError);
  }
}

TEST(SkinnedMetaballCell, ParentDoesNotOwn) {
  std::weak_ptr<SkinnedMetaballCell> watched;
  Cell kept;
  {
    Cell root = SkinnedMetaballCell::Create();
    watched = root;
    // The handle to the middle cell is a temporary that ends with this statement, so only the root
    // keeps that cell alive until the block closes.
    kept = Grow(Grow(root, {0, 1, 0}, "a"), {0, 2, 0}, "b");
  }
  // The tree frees itself while a holder keeps one of its cells; that cell then stands alone.
  EXPECT_TRUE(watched.expired());
  EXPECT_TRUE(kept->IsRoot());
  EXPECT_EQ(kept->Root(), kept);
  EXPECT_EQ(kept->CellCount(), 1);
}

}  // namespace
}  // namespace sg
