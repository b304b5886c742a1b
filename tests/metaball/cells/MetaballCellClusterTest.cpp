/*
 * Pins down what a MetaballCellCluster accepts, keeps and writes as text. The tests fill a cluster
 * through AddCell, which hands back the new cell, or null when it lies too near an earlier one,
 * then look at it through its count, its indexes and its positions text. Reading such a text
 * replaces the cells as a whole or, on an error, changes nothing.
 */
#include "metaball/cells/MetaballCellCluster.h"

#include "metaball/cells/PositionTextError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sg {
namespace {

// A new cell is refused when its squared distance is below (radius * coef) squared, with its own
// radius and not the neighbour's. At distance 1.5 with radius 1 and coefficient 2, 2.25 is under 4
// but would not be under 2, so that case tells a squared coefficient from a plain one.
TEST(MetaballCellCluster, ProximityTestUsesTheNewCellsRadius) {
  struct Case {
    const char* name;
    float existingRadius;
    Vector3 position;
    float radius;
    float coef;
    bool accepted;
  } cases[] = {
      {"exactly at the radius", 1, {1, 0, 0}, 1, 1, true},
      {"just inside the radius", 1, {0.999f, 0, 0}, 1, 1, false},
      {"small cell next to a large one", 5, {0, 0.6f, 0}, 0.5f, 1, true},
      {"large cell next to a small one", 0.5f, {0, 0.6f, 0}, 5, 1, false},
      {"coefficient 0 on the very position", 1, {0, 0, 0}, 1, 0, true},
      {"coefficient enters squared", 1, {0.999f, 0, 0}, 1, -1, false},
      {"coefficient scales the radius", 1, {0, 0, 1.5f}, 1, 2, false},
      {"radius 0 on the very position", 1, {0, 0, 0}, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MetaballCellCluster cluster;
    cluster.AddCell({0, 0, 0}, 1, c.existingRadius);
    const auto cell = cluster.AddCell(c.position, c.coef, c.radius);
    EXPECT_EQ(cell != nullptr, c.accepted);
    EXPECT_EQ(cluster.CellCount(), c.accepted ? 2 : 1);
    if (cell) {
      EXPECT_EQ(cluster.GetCell(1), cell);
    }
  }
}

TEST(MetaballCellCluster, AddCellDefaults) {
  MetaballCellCluster cluster;
  const auto plain = cluster.AddCell({1, 2, 3});
  EXPECT_EQ(plain->radius, 0.0f);  // the base radius is 0 until set
  EXPECT_EQ(plain->baseColor, Vector3(1, 1, 1));
  EXPECT_EQ(plain->density, 1.0f);
  EXPECT_EQ(plain->modelPosition, Vector3(1, 2, 3));
  EXPECT_EQ(plain->modelRotation, Quaternion(1, 0, 0, 0));
  EXPECT_TRUE(plain->tag.empty());

  cluster.BaseRadius(2.5f);
  // nullopt takes the base radius as it stands at this call.
  const auto given = cluster.AddCell({9, 9, 9}, 1, std::nullopt, Color(0.25f, 0.5f, 0.75f, 0.1f), "Arm");
  EXPECT_EQ(given->radius, 2.5f);
  EXPECT_EQ(given->baseColor, Vector3(0.25f, 0.5f, 0.75f));  // alpha dropped
  EXPECT_EQ(given->tag, "Arm");
  EXPECT_EQ(plain->radius, 0.0f);  // earlier cells keep theirs
}

TEST(MetaballCellCluster, CellsAreFoundAndRemovedByIdentity) {
  MetaballCellCluster cluster;
  // Coefficient 0 turns the proximity test off, so both cells can share a place.
  const auto a = cluster.AddCell({0, 0, 0}, 0);
  const auto b = cluster.AddCell({0, 0, 0}, 0);  // equal values, another cell
  const auto stranger = std::make_shared<MetaballCell>();
  EXPECT_EQ(cluster.FindCell(a), 0);
  EXPECT_EQ(cluster.FindCell(b), 1);
  EXPECT_EQ(cluster.FindCell(stranger), -1);

  cluster.RemoveCell(stranger);
  EXPECT_EQ(cluster.CellCount(), 2);
  cluster.RemoveCell(a);
  EXPECT_EQ(cluster.CellCount(), 1);
  // Removal closes the gap, so b moves from index 1 to 0.
  EXPECT_EQ(cluster.GetCell(0), b);

  std::vector<std::shared_ptr<MetaballCell>> seen;
  cluster.DoForeachCell([&seen](const std::shared_ptr<MetaballCell>& c) { seen.push_back(c); });
  EXPECT_EQ(seen, std::vector<std::shared_ptr<MetaballCell>>{b});
  cluster.ClearCells();
  EXPECT_EQ(cluster.CellCount(), 0);
}

TEST(MetaballCellCluster, GetCellOutOfRangeRaises) {
  MetaballCellCluster cluster;
  cluster.AddCell({0, 0, 0});
  for (int index : {-1, 1, 2}) {
    SCOPED_TRACE(index);
    EXPECT_THROW(cluster.GetCell(index), std::out_of_range);
  }
}

TEST(MetaballCellCluster, PositionsText) {
  MetaballCellCluster cluster;
  EXPECT_EQ(cluster.GetPositionsString(), "");
  cluster.AddCell({1, 2, 3});
  EXPECT_EQ(cluster.GetPositionsString(), "(1.000, 2.000, 3.000)");
  cluster.AddCell({-0.5f, 0, 10});
  EXPECT_EQ(cluster.GetPositionsString(), "(1.000, 2.000, 3.000);(-0.500, 0.000, 10.000)");
}

TEST(MetaballCellCluster, PositionsRoundTripToThreeDecimals) {
  const Vector3 positions[] = {{0.1234f, -5.6789f, 100}, {-0.0004f, 0.0006f, 3.14159f}, {0, 0, 0}, {0, 0, 0}};
  MetaballCellCluster written;
  // The text holds positions alone, so this radius of 7 and the black colour must not reappear in
  // the cells read below.
  for (const Vector3& p : positions) written.AddCell(p, 0, 7.0f, Color(0, 0, 0));

  MetaballCellCluster read;
  read.BaseRadius(0.5f);
  read.AddCell({42, 42, 42});  // replaced
  read.ReadPositionsString(written.GetPositionsString());
  // A count of four means that both equal positions survived the reading, though the base radius
  // of 0.5 would refuse the second under a coefficient of 1.
  ASSERT_EQ(read.CellCount(), 4);
  for (int i = 0; i < read.CellCount(); ++i) {
    SCOPED_TRACE(i);
    const auto cell = read.GetCell(i);
    // Half of the last written decimal is the greatest rounding error: 0.1234 written as 0.123 is
    // off by 0.0004.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(cell->modelPosition[k], positions[i][k], 0.0005f);
    EXPECT_EQ(cell->radius, 0.5f);
    EXPECT_EQ(cell->baseColor, Vector3(1, 1, 1));
    EXPECT_EQ(cell->density, 1.0f);
    EXPECT_TRUE(cell->tag.empty());
  }
  // The text for -0.0004 is -0.000, so the two texts match only if the sign of zero survives the
  // reading.
  EXPECT_EQ(read.GetPositionsString(), written.GetPositionsString());
}

TEST(MetaballCellCluster, EmptyPositionsTextReadsAsEmptyCluster) {
  MetaballCellCluster cluster;
  cluster.AddCell({1, 1, 1});
  cluster.ReadPositionsString("");
  EXPECT_EQ(cluster.CellCount(), 0);
  cluster.ReadPositionsString(MetaballCellCluster().GetPositionsString());
  EXPECT_EQ(cluster.CellCount(), 0);
}

TEST(MetaballCellCluster, MalformedPositionsTextLeavesTheClusterAsItWas) {
  struct Case {
    const char* text;
    int badItem;
  } cases[] = {
      {"(1, 2, 3);", 1},                     // a trailing ";" gives an empty last item
      {"(1, 2, 3);;(4, 5, 6)", 1},           // an empty item inside
      {"(1, 2, 3);(4, 5, 6);(7, x, 9)", 2},  // the earlier items are not kept either
      {";(1, 2, 3)", 0},
      {" ", 0},                              // not empty: one blank item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MetaballCellCluster cluster;
    // Held by pointer, so the check at the end tells the untouched cell from a copy with equal
    // values.
    const auto kept = cluster.AddCell({9, 8, 7});
    try {
      cluster.ReadPositionsString(c.text);
      ADD_FAILURE() << "no error raised";
    } catch (const PositionTextError& e) {
      EXPECT_EQ(e.ItemIndex(), c.badItem);
    }
    ASSERT_EQ(cluster.CellCount(), 1);
    EXPECT_EQ(cluster.GetCell(0), kept);
  }
}

}  // namespace
}  // namespace sg
