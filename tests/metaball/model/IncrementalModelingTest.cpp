// Brush strokes on a stored field: weights, clamping, replay, rebuild, undo and redo.
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/model/IncrementalModeling.h"
#include "support/MeshHash.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace sg {
namespace {

using Brush = IncrementalModeling::Brush;

// Brush strokes are followed from AddSphere or AddBox through the power map to the mesh, the
// recorded history and the undo stack. The fixture builds surfaces whose maps are still dirty, so
// a test calls CreateMesh first when it wants a stroke applied to an existing map rather than
// through the replay. Replay, undo and partial updates are held to exact results, so SameBits
// compares bytes, not values: 0 and -0 differ, and equal NaN patterns match. It skips memcmp for
// empty maps, whose data pointer may be null.
bool SameBits(std::span<const float> a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

class IncrementalModelingTest : public ::testing::Test {
 protected:
  /// A new surface; size 2 at spacing 0.5 gives samples at -1.5, -1, ..., 1 on every axis.
  IncrementalModeling& NewSurface(float size = 2.0f, float gridSize = 0.5f) {
    SceneObject& o = t.Create("Surface");
    IncrementalModeling& m = o.AddComponent<IncrementalModeling>();
    m.meshFilter = &o.AddComponent<MeshFilter>();
    m.fixedBounds = Bounds(Vector3(0.0f), Vector3(size));
    m.gridSize = gridSize;
    return m;
  }
  // The object has no parent, so these local scales are also its world scales. Strokes take just
  // the transform; no brush component is needed.
  Transform& BrushAt(const Vector3& position, const Vector3& scale = Vector3(1.0f)) {
    Transform& b = t.Create("Brush").transform();
    b.position(position);
    b.localScale(scale);
    return b;
  }
  // Searches by position, so the maps must have been built. A missing sample records a failure and
  // returns -1, which lies outside the 0 to 1 range of powers and so can't pass for a real value.
  static float PowerAt(const IncrementalModeling& m, const Vector3& p) {
    const auto positions = m.PositionMap();
    for (size_t i = 0; i < positions.size(); ++i)
      if (Vec::Distance(positions[i], p) < 1e-4f) return m.PowerMap()[i];
    ADD_FAILURE() << "no sample at " << p.x << ", " << p.y << ", " << p.z;
    return -1.0f;
  }
  // A copy is needed because later strokes change the map that PowerMap() shows.
  static std::vector<float> Snapshot(const IncrementalModeling& m) {
    return std::vector<float>(m.PowerMap().begin(), m.PowerMap().end());
  }

  test::TestWorld t;
};

// One stroke on an empty map and the power it should leave at one sample. The size counts for
// spheres and the extents for boxes; the other one is ignored.
struct StrokeCase {
  const char* name;
  Brush::Shape shape;
  float size;           // sphere radius
  Vector3 extents;      // box half sizes
  float fadeRadius;
  float powerScale;
  Vector3 brushPosition;
  Vector3 brushScale;
  Vector3 sample;
  float expected;
};

TEST_F(IncrementalModelingTest, StrokeWeights) {
  const Vector3 one(1.0f), zero(0.0f);
  // Distances are measured in the brush's own space, and the weight is the depth inside the shape
  // over the fade, clamped to 1. At (0.5, 0.5, 0) a radius of 1 leaves a depth of 0.293, and 0.293
  // / 0.4 = 0.732. With brush scale 2 the same sample lies at 0.354, within radius 0.5. For the
  // box ramps, 0.5 / 0.8 = 0.625 on x and y, the z ramp clamps to 1, and the product is 0.390625.
  const StrokeCase cases[] = {
      {"hard sphere: centre", Brush::Shape::sphere, 0.6f, one, 0.0f, 1.0f, zero, one, {0, 0, 0}, 1.0f},
      {"hard sphere: inside", Brush::Shape::sphere, 0.6f, one, 0.0f, 1.0f, zero, one, {0.5f, 0, 0}, 1.0f},
      {"hard sphere: outside", Brush::Shape::sphere, 0.6f, one, 0.0f, 1.0f, zero, one, {0.5f, 0.5f, 0}, 0.0f},
      {"sphere: sample on the radius", Brush::Shape::sphere, 0.5f, one, 0.0f, 1.0f, zero, one, {0.5f, 0, 0}, 0.0f},
      {"soft sphere: core", Brush::Shape::sphere, 1.0f, one, 0.4f, 1.0f, zero, one, {0.5f, 0, 0}, 1.0f},
      {"soft sphere: edge", Brush::Shape::sphere, 1.0f, one, 0.4f, 1.0f, zero, one, {0.5f, 0.5f, 0},
       (1.0f - std::sqrt(0.5f)) / 0.4f},
      {"soft sphere: half scale", Brush::Shape::sphere, 1.0f, one, 0.4f, 0.5f, zero, one, {0.5f, 0.5f, 0.5f},
       0.5f * (1.0f - std::sqrt(0.75f)) / 0.4f},
      {"sphere: brush scale scales the radius", Brush::Shape::sphere, 0.5f, one, 0.0f, 1.0f, zero, Vector3(2.0f),
       {0.5f, 0.5f, 0}, 1.0f},
      {"sphere: outer layer stays 0", Brush::Shape::sphere, 10.0f, one, 0.0f, 1.0f, zero, one, {-1.5f, 0, 0}, 0.0f},
      {"removing from nothing stays 0", Brush::Shape::sphere, 1.0f, one, 0.0f, -1.0f, zero, one, {0, 0, 0}, 0.0f},
      {"box: 0.1 inside one face at fade 0.2", Brush::Shape::box, 1.0f, one, 0.2f, 1.0f, {-0.4f, 0, 0}, one,
       {0.5f, 0, 0}, 0.5f},
      {"box: sample on an extent", Brush::Shape::box, 1.0f, Vector3(0.5f), 0.0f, 1.0f, zero, one, {0.5f, 0, 0}, 0.0f},
      {"box: hard inside", Brush::Shape::box, 1.0f, Vector3(0.6f), 0.0f, 1.0f, zero, one, {0.5f, 0.5f, 0.5f}, 1.0f},
      {"box: ramps multiply", Brush::Shape::box, 1.0f, one, 0.8f, 1.0f, zero, one, {0.5f, 0.5f, 0}, 0.390625f},
      {"box: outer layer stays 0", Brush::Shape::box, 1.0f, Vector3(10.0f), 0.0f, 1.0f, zero, one, {0, 1.0f, 0},
       0.0f},
  };
  for (const StrokeCase& c : cases) {
    SCOPED_TRACE(c.name);
    IncrementalModeling& m = NewSurface();
    // Builds the maps first, so the stroke is added to an existing empty map.
    m.CreateMesh();
    Transform& brush = BrushAt(c.brushPosition, c.brushScale);
    if (c.shape == Brush::Shape::sphere) {
      m.AddSphere(brush, c.size, c.powerScale, c.fadeRadius);
    } else {
      m.AddBox(brush, c.extents, c.powerScale, c.fadeRadius);
    }
    EXPECT_NEAR(PowerAt(m, c.sample), c.expected, 1e-5f);
  }
}

TEST_F(IncrementalModelingTest, StrokesAddWithClampingToZeroAndOne) {
  IncrementalModeling& m = NewSurface();
  Transform& brush = BrushAt(Vector3(0.0f));
  const Vector3 edge(0.5f, 0.5f, 0.0f);  // soft zone of a radius-1, fade-0.4 sphere
  const float w = (1.0f - std::sqrt(0.5f)) / 0.4f;
  struct Step {
    float powerScale;
    float centre, edge;
  };
  // With w = 0.732 the edge goes 0.732, then 1.464 clamped to 1, then 1 - 0.366 = 0.634, then
  // 0.634 - 0.732 clamped to 0. Clamping happens after every stroke, so the excess of the second
  // one is not there to absorb the third.
  const Step steps[] = {{1.0f, 1.0f, w}, {1.0f, 1.0f, 1.0f}, {-0.5f, 0.5f, 1.0f - 0.5f * w}, {-1.0f, 0.0f, 0.0f}};
  for (const Step& s : steps) {
    m.AddSphere(brush, 1.0f, s.powerScale, 0.4f);
    EXPECT_NEAR(PowerAt(m, Vector3(0.0f)), s.centre, 1e-6f);
    EXPECT_NEAR(PowerAt(m, edge), s.edge, 1e-6f);
  }
}

TEST_F(IncrementalModelingTest, StrokeRecordsItsPlacementWhenMade) {
  IncrementalModeling& m = NewSurface();
  m.transform().position(Vector3(1, 2, 3));
  Transform& brush = BrushAt(Vector3(1.5f, 2, 3), Vector3(2.0f));
  brush.rotation(Rot::Euler(0, 90, 0));
  m.AddBox(brush, Vector3(0.5f, 0.25f, 1), -1.0f, 0.3f);
  ASSERT_EQ(m.BrushHistory().size(), 1u);
  const Brush& b = m.BrushHistory()[0];
  EXPECT_EQ(b.shape, Brush::Shape::box);
  // A box stroke records radius 1, not the 0.5 of a default-built Brush checked below.
  EXPECT_EQ(b.sphereRadius, 1.0f);
  EXPECT_EQ(b.boxExtents, Vector3(0.5f, 0.25f, 1));
  EXPECT_EQ(b.powerScale, -1.0f);
  EXPECT_EQ(b.fadeRadius, 0.3f);
  // Read right to left: surface space to world, then world to brush space. Samples are stored in
  // surface space, so this one matrix takes them straight to the brush.
  const Matrix4x4 expected = brush.worldToLocalMatrix() * m.transform().localToWorldMatrix();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(b.invTransform[c][r], expected[c][r], 1e-6f);
  // Moving the brush later changes nothing recorded.
  brush.position(Vector3(-4, 0, 0));
  EXPECT_EQ(m.BrushHistory()[0].invTransform, b.invTransform);

  const Brush plain;
  EXPECT_EQ(plain.fadeRadius, 0.1f);
  EXPECT_EQ(plain.powerScale, 1.0f);
  EXPECT_EQ(plain.invTransform, Matrix4x4(0.0f));
  EXPECT_EQ(plain.sphereRadius, 0.5f);
  EXPECT_EQ(plain.boxExtents, Vector3(0.5f));
  EXPECT_EQ(plain.shape, Brush::Shape::sphere);
}

TEST_F(IncrementalModelingTest, FirstStrokeBeforeAnyMeshIsAppliedOnceThroughTheReplay) {
  IncrementalModeling& early = NewSurface();
  IncrementalModeling& late = NewSurface();
  late.CreateMesh();
  Transform& brush = BrushAt(Vector3(0.1f, 0, 0));
  // This surface has no maps yet. The stroke is recorded first and building the maps replays the
  // history, so it must not be added a second time; at scale 0.7 a double stroke would show in the
  // bits.
  early.AddSphere(brush, 1.0f, 0.7f, 0.5f);
  late.AddSphere(brush, 1.0f, 0.7f, 0.5f);
  EXPECT_FALSE(early.MapsDirty());
  EXPECT_TRUE(SameBits(early.PowerMap(), Snapshot(late)));
  EXPECT_EQ(early.BrushHistory().size(), 1u);

  IncrementalModeling& unrecorded = NewSurface();
  unrecorded.bSaveBrushHistory = false;
  unrecorded.AddSphere(brush, 1.0f, 1.0f, 0.5f);
  EXPECT_TRUE(unrecorded.BrushHistory().empty());
  // Without a history the replay that builds the maps finds nothing, so a first stroke made this
  // way leaves no trace. Call CreateMesh beforehand when strokes aren't recorded.
  EXPECT_EQ(PowerAt(unrecorded, Vector3(0.0f)), 0.0f);
  EXPECT_EQ(unrecorded.Mesh()->vertexCount(), 0);
}

TEST_F(IncrementalModelingTest, RebuildAppliesEveryRecordedStrokeOnce) {
  IncrementalModeling& m = NewSurface();
  Transform& brush = BrushAt(Vector3(0.0f));
  m.AddSphere(brush, 1.0f, 1.0f, 0.4f);
  m.AddBox(brush, Vector3(0.3f), -0.5f, 0.2f);
  const std::vector<float> made = Snapshot(m);
  const int vertices = m.Mesh()->vertexCount();
  brush.position(Vector3(5, 5, 5));  // recorded strokes keep their placement
  // Starts again from an empty map and replays the records in order, using their stored matrices
  // rather than the brush, which has moved away.
  m.Rebuild();
  EXPECT_TRUE(SameBits(m.PowerMap(), made));
  EXPECT_EQ(m.Mesh()->vertexCount(), vertices);
  // The soft edge keeps its single weight (not twice it).
  EXPECT_NEAR(PowerAt(m, Vector3(0.5f, 0.5f, 0.0f)), (1.0f - std::sqrt(0.5f)) / 0.4f, 1e-6f);

  m.ClearHistory();
  EXPECT_TRUE(m.BrushHistory().empty());
  EXPECT_TRUE(SameBits(m.PowerMap(), made));  // forgetting leaves map and mesh alone
  EXPECT_EQ(m.Mesh()->vertexCount(), vertices);
  // With nothing recorded, the same call now empties the surface.
  m.Rebuild();
  for (float p : m.PowerMap()) ASSERT_EQ(p, 0.0f);
  EXPECT_EQ(m.Mesh()->vertexCount(), 0);
  EXPECT_TRUE(m.Mesh()->triangles().empty());
}

TEST_F(IncrementalModelingTest, UndoRestoresTheMapBitForBitAndRedoPutsTheStrokeBack) {
  IncrementalModeling& m = NewSurface(10.0f, 0.2f);  // the default 52-sample grid
  m.CreateMesh();
  // Checks map and history length together, because an undo or redo has to move both in step.
  auto expectMap = [&](const std::vector<float>& map, size_t history) {
    EXPECT_TRUE(SameBits(m.PowerMap(), map));
    EXPECT_EQ(m.BrushHistory().size(), history);
  };
  Transform& a = BrushAt(Vector3(0.3f, 0.1f, 0.0f));
  Transform& b = BrushAt(Vector3(0.8f, 0.0f, 0.2f), Vector3(1.0f, 0.5f, 1.0f));
  const std::vector<float> empty = Snapshot(m);
  m.AddSphere(a, 1.3f, 0.8f, 0.9f);
  const std::vector<float> afterA = Snapshot(m);
  // Memory follows the touched samples: a stroke a few cells wide keeps a few kilobytes.
  EXPECT_LT(m.UndoByteCount(), m.PowerMap().size() * sizeof(float) / 20);

  m.AddBox(b, Vector3(0.6f), -0.6f, 0.3f);
  const std::vector<float> afterB = Snapshot(m);

  // A build at another threshold raises a sample of the first stroke's soft edge, which the
  // second stroke did not touch: undoing the second stroke takes that back too.
  const float onBand = PowerAt(m, Vector3(-0.6f, 0.0f, 0.0f));
  ASSERT_GT(onBand, 0.2f);
  ASSERT_LT(onBand, 0.7f);
  // The sample is now 0.0005 above the threshold. The build raises powers less than 0.001 above it
  // to threshold + 0.001, so this one gains about 0.0005.
  m.powerThreshold = onBand - 0.0005f;
  m.CreateMesh();
  const std::vector<float> rebuilt = Snapshot(m);
  EXPECT_FALSE(SameBits(m.PowerMap(), afterB));
  // Moves the threshold well away from that sample again, so the later mesh updates don't raise
  // it.
  m.powerThreshold = 0.15f;

  m.AddSphere(b, 0.7f, 1.0f, 0.2f);
  ASSERT_EQ(m.UndoCount(), 3);

  ASSERT_TRUE(m.Undo());
  expectMap(rebuilt, 2);
  ASSERT_TRUE(m.Undo());
  // Not merely the second stroke's own samples return: the raise made by the build in between goes
  // too.
  expectMap(afterA, 1);
  ASSERT_TRUE(m.Undo());
  expectMap(empty, 0);
  EXPECT_EQ(m.Mesh()->vertexCount(), 0);
  EXPECT_FALSE(m.Undo());
  EXPECT_EQ(m.RedoCount(), 3);

  ASSERT_TRUE(m.Redo());
  expectMap(afterA, 1);
  ASSERT_TRUE(m.Redo());
  // Redo brings back the map as the stroke left it, not the one the later build had raised, which
  // is why this is afterB and not rebuilt.
  expectMap(afterB, 2);
  ASSERT_TRUE(m.Redo());
  // No snapshot of the third stroke was taken, so the history length is checked here, and the undo
  // that follows checks the map.
  EXPECT_EQ(m.BrushHistory().size(), 3u);
  EXPECT_FALSE(m.Redo());
  ASSERT_TRUE(m.Undo());
  expectMap(afterB, 2);

  m.AddSphere(a, 0.5f, 1.0f, 0.1f);  // a new stroke forgets what was undone
  EXPECT_EQ(m.RedoCount(), 0);
  EXPECT_FALSE(m.Redo());
}

TEST_F(IncrementalModelingTest, UndoAfterRebuildMatchesTheShorterHistory) {
  IncrementalModeling& both = NewSurface();
  IncrementalModeling& first = NewSurface();
  Transform& a = BrushAt(Vector3(0.2f, 0, 0));
  Transform& b = BrushAt(Vector3(-0.3f, 0.2f, 0));
  both.AddSphere(a, 1.0f, 0.6f, 0.5f);
  both.AddBox(b, Vector3(0.7f), 0.4f, 0.3f);
  first.AddSphere(a, 1.0f, 0.6f, 0.5f);
  // Both surfaces are rebuilt so that their maps come from the same replay. Undoing one of two
  // replayed strokes must then equal, bit for bit, a replay of the first stroke alone.
  both.Rebuild();
  first.Rebuild();
  ASSERT_TRUE(both.Undo());
  EXPECT_TRUE(SameBits(both.PowerMap(), Snapshot(first)));
  EXPECT_EQ(both.BrushHistory().size(), 1u);
  ASSERT_TRUE(both.Undo());
  for (float p : both.PowerMap()) ASSERT_EQ(p, 0.0f);
}

TEST_F(IncrementalModelingTest, HistoryIsADeclaredRecordList) {
  IncrementalModeling& m = NewSurface();
  m.AddBox(BrushAt(Vector3(0.0f)), Vector3(1.0f), 1.0f, 0.2f);
  // The history is reached through the declared fields, by name, and not through BrushHistory().
  // Finding it returns early, so getting past the loop means the field is missing.
  for (const NamedField& f : CollectFields(m)) {
    if (f.name != "_brushHistory") continue;
    ASSERT_EQ(KindOf(f.field), FieldKind::RecordList);
    const RecordListField& list = std::get<RecordListField>(f.field);
    ASSERT_EQ(list.size(), 1u);
    const std::vector<NamedField> brush = CollectFields(list.at(0));
    ASSERT_EQ(brush.size(), 6u);
    EXPECT_EQ(brush[5].name, "shape");
    // The shape reads as its name in text form, not as a number.
    EXPECT_EQ(FieldText(brush[5].field), "box");
    return;
  }
  FAIL() << "no _brushHistory field";
}

}  // namespace
}  // namespace sg

namespace sg {
namespace {

// A 4-unit surface at grid 0.1 with a mesh filter and a mesh collider on its object.
IncrementalModeling& SurfaceWithCollider(test::TestWorld& t) {
  SceneObject& o = t.Create("Surface");
  IncrementalModeling& m = o.AddComponent<IncrementalModeling>();
  m.meshFilter = &o.AddComponent<MeshFilter>();
  // The collider is linked by field, like the filter, so that new meshes can be passed on to it.
  m.meshCollider = &o.AddComponent<MeshCollider>();
  m.fixedBounds = Bounds(Vector3(0.0f), Vector3(4.0f));
  m.gridSize = 0.1f;
  return m;
}

// A sculpted surface hands every new mesh to its mesh collider: rays hit what was carved.
TEST(IncrementalModelingCollider, NewMeshesBecomeTheCollisionShape) {
  test::TestWorld t;
  IncrementalModeling& m = SurfaceWithCollider(t);
  Transform& brush = t.Create("Brush").transform();
  m.AddSphere(brush, 1.0f, 1.0f, 0.5f);
  m.CreateMesh();
  ASSERT_EQ(m.meshCollider->sharedMesh(), m.meshFilter->sharedMesh());
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0.0f, 0.0f, -5.0f}, Vec3::forward), hit));
  // With radius 1 and fade 0.5 the power ramp lies between 0.5 and 1 from the centre, so the near
  // side of the surface must be met in that band; the upper limit leaves some room for the grid.
  EXPECT_GT(hit.point.z, -1.0f);
  EXPECT_LT(hit.point.z, -0.4f);
  EXPECT_EQ(hit.collider, m.meshCollider.get());
}

// Strokes refill the surface's mesh in place and the collider takes the new shape from it; a
// mesh something else still holds is left as it was, and the stroke makes a new one.
TEST(IncrementalModelingCollider, StrokesRefillTheMeshUnlessItIsHeldElsewhere) {
  test::TestWorld t;
  IncrementalModeling& m = SurfaceWithCollider(t);
  Transform& brush = t.Create("Brush").transform();
  m.AddSphere(brush, 1.0f, 1.0f, 1.0f);
  // A raw pointer on purpose: a MeshPtr kept here would count as another holder, and the next
  // stroke would make a new mesh instead of refilling this one.
  const Mesh* first = m.Mesh().get();
  const Ray ray({0.0f, 0.0f, -5.0f}, Vec3::forward);
  RaycastHit before, after;
  ASSERT_TRUE(Physics::Raycast(ray, before));

  // Carves the side facing the ray, so a collider that took the new shape is hit at least 0.1
  // deeper.
  brush.position(Vector3(0.0f, 0.0f, -1.0f));
  m.AddSphere(brush, 0.6f, -1.0f, 1.0f);
  EXPECT_EQ(m.Mesh().get(), first);
  EXPECT_EQ(m.meshCollider->sharedMesh(), m.Mesh());
  ASSERT_TRUE(Physics::Raycast(ray, after));
  EXPECT_GT(after.point.z, before.point.z + 0.1f);

  // From here the test itself holds the mesh. The filter and the collider held it during the
  // stroke above as well, and that did not prevent the refill.
  const MeshPtr held = m.Mesh();
  // Copied by value, since a refill in place would change what held shows and hide the difference.
  const std::vector<Vector3> heldVertices = held->vertices();
  brush.position(Vector3(0.0f, 0.0f, 1.0f));
  m.AddSphere(brush, 0.6f, -1.0f, 1.0f);
  EXPECT_NE(m.Mesh(), held);
  EXPECT_EQ(held->vertices(), heldVertices);
  EXPECT_NE(m.Mesh()->vertices(), heldVertices);
  EXPECT_EQ(m.meshCollider->sharedMesh(), m.Mesh());
}

// A stroke visits only the samples around its brush; each sample of the grid still gets exactly
// the value a visit of every sample gives it: rotated, stretched, partly and wholly outside
// brushes, spheres and boxes, hard and soft.
TEST_F(IncrementalModelingTest, StrokesChangeWhatAVisitOfEverySampleChanges) {
  IncrementalModeling& m = NewSurface(4.0f, 0.1f);
  m.CreateMesh();
  // A fixed seed repeats the same sequence of brushes on every run, so a failing k can be
  // reproduced.
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> at(-3.0f, 3.0f), unit(0.0f, 1.0f), turn(-180.0f, 180.0f);
  Transform& brush = BrushAt(Vector3(0.0f));
  for (int k = 0; k < 24; ++k) {
    SCOPED_TRACE(k);
    brush.position(Vector3(at(rng), at(rng), at(rng)));
    brush.rotation(Rot::Euler(turn(rng), turn(rng), turn(rng)));
    brush.localScale(Vector3(0.3f + 2.0f * unit(rng), 0.3f + 2.0f * unit(rng), 0.3f + 2.0f * unit(rng)));
    // Even k are spheres and odd k boxes. Every third stroke is hard, and the carving ones, k % 4
    // == 1, are all boxes. The strokes pile up in one map, so later ones also meet filled and
    // clamped samples.
    const bool sphere = k % 2 == 0;
    const float radius = 0.2f + 1.5f * unit(rng), fade = k % 3 == 0 ? 0.0f : 0.5f * unit(rng);
    const Vector3 extents(0.2f + unit(rng), 0.2f + unit(rng), 0.2f + unit(rng));
    const float scale = k % 4 == 1 ? -0.7f : 0.6f;
    // Every sample, by the stroke's own rule.
    std::vector<float> expected(m.PowerMap().begin(), m.PowerMap().end());
    const Matrix4x4 inv = brush.worldToLocalMatrix() * m.transform().localToWorldMatrix();
    for (size_t i = 0; i < expected.size(); ++i) {
      const Vector3 p = m.PositionMap()[i];
      // Written out term by term because the result is compared bit for bit, and another order of
      // additions could round differently.
      const Vector3 q(inv[0][0] * p.x + inv[1][0] * p.y + inv[2][0] * p.z + inv[3][0],
                      inv[0][1] * p.x + inv[1][1] * p.y + inv[2][1] * p.z + inv[3][1],
                      inv[0][2] * p.x + inv[1][2] * p.y + inv[2][2] * p.z + inv[3][2]);
      float w = 1.0f;
      if (sphere) {
        const float d = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
        // The comparison is strict: a sample exactly on the radius is left alone. The box test
        // below treats its extents the same way.
        if (!(d < radius)) continue;
        if (fade > 0.0f) w = Mathf::Clamp01((radius - d) / fade);
      } else {
        bool inside = true;
        for (int a = 0; a < 3 && inside; ++a) {
          inside = std::fabs(q[a]) < extents[a];
          if (inside && fade > 0.0f) w *= Mathf::Clamp01((extents[a] - std::fabs(q[a])) / fade);
        }
        if (!inside || !(w > 0.0f)) continue;
      }
      // The mask comes last, so outer samples end at 0 whatever the stroke adds.
      expected[i] = Mathf::Clamp01(expected[i] + w * scale) * m.PowerMapMask()[i];
    }
    // The mesh update that follows raises inside powers just above the threshold.
    const float threshold = m.powerThreshold;
    // This runs over the whole map, not just the samples in the brush. At a threshold of 0.4, for
    // example, 0.4005 becomes 0.401 while 0.3999 stays.
    for (float& v : expected)
      if (v - threshold >= 0.0f && v - threshold < 0.001f) v = threshold + 0.001f;
    if (sphere)
      m.AddSphere(brush, radius, scale, fade);
    else
      m.AddBox(brush, extents, scale, fade);
    ASSERT_TRUE(SameBits(m.PowerMap(), expected));
  }
}

// A fixed set of strokes gives the same mesh, pinned by its hash, whatever the number of threads
// the surface's builder uses.
TEST_F(IncrementalModelingTest, DeterminismHashOfFixedStrokes) {
  constexpr std::uint64_t kHash = 15930295019266472714ull;
  MetaballBuilder& shared = MetaballBuilder::Instance();
  // The builder is shared beyond this test, so its count is saved here and put back at the end.
  const int sharedThreads = shared.threadCount();
  for (int threads : {1, 2, 3, 0}) {
    SCOPED_TRACE(::testing::Message() << "threads " << threads);
    shared.threadCount(threads);  // a new surface takes the shared builder's count
    IncrementalModeling& m = NewSurface(5.0f, 0.1f);
    m.powerThreshold = 0.4f;
    Transform& brush = BrushAt(Vector3(0.0f));
    // The maps exist before the first stroke, so all three strokes take the same direct path.
    m.CreateMesh();
    m.AddSphere(brush, 1.4f, 1.0f, 0.3f);
    brush.position(Vector3(0.9f, 0.4f, -0.3f));
    m.AddBox(brush, Vector3(0.8f, 0.5f, 0.6f), 0.8f, 0.2f);
    brush.position(Vector3(-0.2f, 0.6f, 0.5f));
    m.AddSphere(brush, 0.7f, -1.0f, 0.0f);
    const MeshPtr mesh = m.Mesh();
    // Makes sure the hash stands for a real surface and not for an empty or nearly empty mesh.
    ASSERT_GT(mesh->vertexCount(), 1000);
    EXPECT_EQ(test::MeshHash(*mesh), kHash);
  }
  shared.threadCount(sharedThreads);
}

// Strokes re-mesh only the rows around what they changed (small ones patch the mesh in place,
// larger ones re-sweep slabs); after every add, carve, undo and redo the mesh is, byte for
// byte, a whole extraction of the same map on one thread, bounds included. Strokes near and
// past the grid's faces clip their windows; inside-out surfaces take the slab path.
TEST_F(IncrementalModelingTest, UpdatedMeshesAreWholeExtractions) {
  struct Case {
    int threads;
    bool bReverse;
    float gridSize;  // 0.12: 52 samples a side, one word of inside bits a row; 0.09: 70, two
  };
  const Case cases[] = {{1, false, 0.12f}, {0, false, 0.09f}, {1, false, 0.09f}, {0, true, 0.12f}};
  MetaballBuilder& shared = MetaballBuilder::Instance();
  const int sharedThreads = shared.threadCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "threads " << c.threads << (c.bReverse ? ", reversed" : ""));
    shared.threadCount(c.threads);
    IncrementalModeling& m = NewSurface(6.0f, c.gridSize);  // several slabs
    m.powerThreshold = 0.4f;
    m.bReverse = c.bReverse;
    Transform& brush = BrushAt(Vector3(0.0f));
    m.CreateMesh();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(-3.5f, 3.5f), unit(0.0f, 1.0f);
    MetaballBuilder whole;
    whole.threadCount(1);
    // The map before each stroke that Undo can take back (empty: not comparable, the threshold
    // changed since).
    std::vector<std::vector<float>> before;
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE(step);
      if (step == 30) {
        // A new threshold, extracted at once: whatever this step does (an undo with nothing to
        // take back makes no mesh), the map then holds the new threshold's nudge.
        m.powerThreshold = 0.3f;
        m.CreateMesh();
        for (auto& b : before) b.clear();
      }
      const float pick = unit(rng);
      const std::vector<float> now(m.PowerMap().begin(), m.PowerMap().end());
      if (pick < 0.15f) {
        if (m.Undo()) {
          if (!before.back().empty()) {
            ASSERT_TRUE(SameBits(m.PowerMap(), before.back()));
          }
          before.pop_back();
        }
      } else if (pick < 0.22f) {
        if (m.Redo()) before.push_back(now);
      } else {
        before.push_back(now);
        brush.position(Vector3(at(rng), at(rng), at(rng)));
        const float fade = unit(rng) < 0.5f ? 0.0f : 0.4f * unit(rng);
        const float scale = unit(rng) < 0.3f ? -1.0f : 0.3f + unit(rng);
        if (unit(rng) < 0.7f)
          m.AddSphere(brush, 0.3f + 1.2f * unit(rng), scale, fade);
        else
          m.AddBox(brush, Vector3(0.2f + unit(rng), 0.2f + unit(rng), 0.2f + unit(rng)), scale, fade);
      }
      std::vector<float> power(m.PowerMap().begin(), m.PowerMap().end());
      Vector3 uDir, vDir, offset;
      m.GetUVBaseVector(uDir, vDir, offset);
      const auto expected = whole.CreateImplicitSurfaceMesh(m.CountX(), m.CountY(), m.CountZ(), m.PositionMap(),
                                                            power, m.bReverse, m.powerThreshold, uDir, vDir, offset);
      const MeshPtr mesh = m.Mesh();
      ASSERT_TRUE(SameBits(m.PowerMap(), power));  // the extraction's nudge is already in the map
      ASSERT_EQ(mesh->vertexCount(), expected->vertexCount());
      ASSERT_EQ(std::memcmp(mesh->vertices().data(), expected->vertices().data(),
                            expected->vertices().size() * sizeof(Vector3)),
                0);
      ASSERT_EQ(std::memcmp(mesh->normals().data(), expected->normals().data(),
                            expected->normals().size() * sizeof(Vector3)),
                0);
      ASSERT_EQ(std::memcmp(mesh->uv().data(), expected->uv().data(), expected->uv().size() * sizeof(Vector2)), 0);
      ASSERT_EQ(mesh->triangles(), expected->triangles());
      expected->RecalculateBounds();
      ASSERT_EQ(std::memcmp(&mesh->bounds(), &expected->bounds(), sizeof(Bounds)), 0);
      if (step > 5) {
        ASSERT_GT(mesh->vertexCount(), 100);
      }
    }
  }
  shared.threadCount(sharedThreads);
}

}  // namespace
}  // namespace sg
