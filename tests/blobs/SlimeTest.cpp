// The jelly slime: its inward-neighbour rule, the drag falloff, and the drag routine driven
// by the pointer over real colliders on the "Touch" and "Slime" layers.
#include "blobs/BlobWorld.h"
#include "blobs/Slime.h"
#include "blobs/SlimeDome.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

using test::ExpectNear;

Vector3 TurnedAboutZ(float degrees, float length) {
  return Rot::Rotate(Rot::AngleAxis(degrees, Vector3(0.0f, 0.0f, 1.0f)), Vector3(length, 0.0f, 0.0f));
}

struct InwardCase {
  const char* name;
  std::vector<Vector3> vertices;
  std::map<int, int> expected;
};

TEST(SlimeInwardNeighbours, FollowTheRule) {
  const InwardCase cases[] = {
      // Two rays, three vertices each, 0.15 apart: each names the next one inward; the
      // innermost of each ray anchors.
      {"rays",
       {{0.3f, 0, 0}, {0.45f, 0, 0}, {0.6f, 0, 0}, {0, 0.3f, 0.1f}, {0, 0.45f, 0.1f}, {0, 0.6f, 0.1f}},
       {{1, 0}, {2, 1}, {4, 3}, {5, 4}}},
      // Two candidates at the same distance: the lower index, whichever comes where.
      {"tie, lower first", {{1, 0, 0}, {0.9f, 0, 0.05f}, {0.9f, 0, -0.05f}}, {{0, 1}}},
      {"tie, outer between", {{0.9f, 0, -0.05f}, {1, 0, 0}, {0.9f, 0, 0.05f}}, {{1, 0}}},
      // A vertex on the z axis passes the angle test with any closer vertex within 0.2.
      {"on the z axis", {{0, 0, 1}, {0.1f, 0.1f, 0.9f}}, {{0, 1}}},
      // XY directions 0.05 degrees apart pass, 0.2 degrees apart do not.
      {"angle under 0.1", {TurnedAboutZ(0.05f, 1.0f), {0.9f, 0, 0}}, {{0, 1}}},
      {"angle over 0.1", {TurnedAboutZ(0.2f, 1.0f), {0.9f, 0, 0}}, {}},
      // Too far apart, or not closer to the origin: no neighbour.
      {"farther than 0.2", {{1, 0, 0}, {0.75f, 0, 0}}, {}},
      {"same length", {{0, 0.5f, 0.5f}, {0, 0.5f, -0.5f}}, {}},
  };
  for (const InwardCase& c : cases) EXPECT_EQ(Slime::BuildInwardNeighbours(c.vertices), c.expected) << c.name;
}

TEST(SlimeInwardNeighbours, DomeRimAnchorsAndEveryOtherVertexPointsOutwardOnItsMeridian) {
  constexpr int kRings = 12, kSegments = 48;
  const MeshPtr dome = SlimeDome::Build(0.9f, 1.2f, kRings, kSegments);
  const std::map<int, int> table = Slime::BuildInwardNeighbours(dome->vertices());
  ASSERT_EQ(static_cast<int>(table.size()), dome->vertexCount() - kSegments);
  // The apex (index 0) names one vertex of the first ring; ring k names ring k + 1.
  ASSERT_TRUE(table.count(0));
  EXPECT_GE(table.at(0), 1);
  EXPECT_LE(table.at(0), kSegments);
  for (int v = 1; v < dome->vertexCount(); ++v) {
    const bool rim = v > (kRings - 1) * kSegments;
    EXPECT_EQ(table.count(v), rim ? 0u : 1u) << v;
    if (!rim) {
      EXPECT_EQ(table.at(v), v + kSegments) << v;
    }
  }
}

// The inward-neighbour search is quadratic: a mesh past the vertex limit stays rigid with one
// line instead of taking its first frame for minutes; one at the limit is searched.
TEST(SlimeVertexLimit, AMeshPastItStaysRigidWithOneLine) {
  for (const int vertices : {Slime::kMaxVertices, Slime::kMaxVertices + 1}) {
    SCOPED_TRACE(vertices);
    test::BlobWorld w;
    LogCapture log;
    SceneObject& o = w.t.Create("Big");
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> line;
    for (int i = 0; i < vertices; ++i) line.emplace_back(1.0f + 0.1f * static_cast<float>(i), 0.0f, 0.0f);
    mesh->vertices(std::move(line));
    o.AddComponent<MeshFilter>().sharedMesh(mesh);
    Slime& slime = o.AddComponent<Slime>();
    w.Step();
    const bool within = vertices <= Slime::kMaxVertices;
    EXPECT_EQ(slime.nearVertDict2.size(), within ? static_cast<size_t>(vertices - 1) : 0u);
    const std::vector<std::string> expected =
        within ? std::vector<std::string>{}
               : std::vector<std::string>{"Slime on \"Big\": the mesh's vertex count 10001 is outside 0 to 10000; "
                                          "the slime does not deform"};
    EXPECT_EQ(log.texts(LogLevel::Error), expected);
  }
}

TEST(SlimeDeform, WeightFallsLinearlyToZeroAt095) {
  struct Case {
    float distance;  ///< from the previous touch point
    float weight;
  };
  const Case cases[] = {{0.0f, 1.0f}, {0.475f, 0.5f}, {0.9f, 1.0f - 0.9f / 0.95f}, {0.95f, 0.0f}, {1.2f, 0.0f}};
  const Vector3 from(0.0f, 0.0f, -1.0f), delta(0.1f, 0.2f, 0.0f);
  for (const Case& c : cases) {
    // Vertex 1 lies at the distance and moves; vertex 0 lies on from but is an anchor.
    std::vector<Vector3> vertices = {from, from + Vector3(0.0f, 0.0f, c.distance)};
    const std::vector<Vector3> before = vertices;
    std::vector<Vector3> scratch;
    Slime::Deform(vertices, {1}, from, delta, scratch);
    EXPECT_EQ(vertices[0], before[0]) << c.distance;
    const Vector3 moved = vertices[1] - before[1];
    EXPECT_NEAR(moved.x, delta.x * c.weight, 1e-6f) << c.distance;
    EXPECT_NEAR(moved.y, delta.y * c.weight, 1e-6f) << c.distance;
    EXPECT_FLOAT_EQ(moved.z, 0.0f);
  }
}

// A dome slime on the "Slime" layer at the origin, bulging toward the camera, and a touch
// surface 4 x 4 units on the "Touch" layer through it at z = -0.9.
class SlimeDrag : public ::testing::Test {
 protected:
  static constexpr float kTouchZ = -0.9f;
  static constexpr int kSegments = 48;

  void SetUp() override {
    SceneObject& touchSurface = w.t.Create("Touch");
    touchSurface.layer = LayerMask::NameToLayer("Touch");
    // Its front face lies on z = kTouchZ.
    touchSurface.transform().position(Vector3(0.0f, 0.0f, kTouchZ + 0.005f));
    touchSurface.AddComponent<BoxCollider>().size = Vector3(4.0f, 4.0f, 0.01f);

    SceneObject& o = w.t.Create("Slime");
    o.layer = LayerMask::NameToLayer("Slime");
    filter = &o.AddComponent<MeshFilter>();
    collider = &o.AddComponent<MeshCollider>();
    source = SlimeDome::Build(0.9f, 1.2f, 12, kSegments);
    filter->sharedMesh(source);
    collider->sharedMesh(source);
    slime = &o.AddComponent<Slime>();
    slime->mainCamera = w.camera;
    w.Step();
    rest = source->vertices();
  }
  static Vector3 OnTouch(float x, float y) { return {x, y, kTouchZ}; }
  /// Where the pointer over OnTouch(x, y) meets the "Touch" layer.
  Vector3 TouchPoint(float x, float y) const {
    RaycastHit hit;
    const Ray ray = w.camera->ScreenPointToRay(Vector3(w.ScreenOf(OnTouch(x, y)), 0.0f));
    EXPECT_TRUE(Physics::Raycast(ray, hit, 10.0f, LayerMask::GetMask({"Touch"})));
    return hit.point;
  }
  /// How far the apex moves for a drag from one touch point to another.
  Vector3 ApexPull(const Vector3& apex, const Vector3& from, const Vector3& to) const {
    return (to - from) * (1.0f - Vec::Distance(apex, from) / 0.95f);
  }
  const std::vector<Vector3>& Now() const { return filter->sharedMesh()->vertices(); }
  Vector3 ApexMoved() const { return Now()[0] - rest[0]; }
  void ExpectRimUnmoved() const {
    for (int v = filter->sharedMesh()->vertexCount() - kSegments; v < filter->sharedMesh()->vertexCount(); ++v)
      EXPECT_EQ(Now()[static_cast<size_t>(v)], rest[static_cast<size_t>(v)]) << v;
  }
  test::BlobWorld w;
  MeshFilter* filter = nullptr;
  MeshCollider* collider = nullptr;
  Slime* slime = nullptr;
  MeshPtr source;
  std::vector<Vector3> rest;
};

TEST_F(SlimeDrag, TheStartingPassDeformsNothingAndTheNextMovesFromTheStartPoint) {
  w.PointAt(OnTouch(0.0f, 0.0f));
  w.Step();
  EXPECT_EQ(Now(), rest);
  w.PointAt(OnTouch(0.2f, 0.1f));
  w.Step();
  ExpectNear(ApexMoved(), ApexPull(rest[0], TouchPoint(0.0f, 0.0f), TouchPoint(0.2f, 0.1f)), 1e-4f);
  ExpectRimUnmoved();
  // The slime's own copy changed, with fresh normals, and the collider took it; the source
  // mesh that others may share did not.
  EXPECT_NE(filter->sharedMesh(), source);
  EXPECT_EQ(source->vertices(), rest);
  EXPECT_EQ(collider->sharedMesh(), filter->sharedMesh());
  EXPECT_NE(filter->sharedMesh()->normals()[0], source->normals()[0]);
}

TEST_F(SlimeDrag, HeldOverTheTouchLayerAloneNothingStartsUntilThePointerSlidesOntoTheSlime) {
  w.PointAt(OnTouch(1.6f, 0.0f));
  w.Step();
  w.PointAt(OnTouch(1.5f, 0.4f));
  w.Step();
  EXPECT_EQ(Now(), rest);
  w.PointAt(OnTouch(0.0f, 0.0f));  // onto the slime: the touch starts here
  w.Step();
  EXPECT_EQ(Now(), rest);
  w.PointAt(OnTouch(0.1f, 0.0f));
  w.Step();
  ExpectNear(ApexMoved(), ApexPull(rest[0], TouchPoint(0.0f, 0.0f), TouchPoint(0.1f, 0.0f)), 1e-4f);
}

TEST_F(SlimeDrag, LeavingTheTouchLayerAndComingBackMovesByTheWholeJumpInOneStep) {
  w.PointAt(OnTouch(0.0f, 0.0f));
  w.Step();
  w.PointAt(OnTouch(3.0f, 0.0f));  // off the touch surface: nothing happens
  w.Step(3);
  EXPECT_EQ(Now(), rest);
  w.PointAt(OnTouch(0.0f, 0.3f));
  w.Step();
  ExpectNear(ApexMoved(), ApexPull(rest[0], TouchPoint(0.0f, 0.0f), TouchPoint(0.0f, 0.3f)), 1e-4f);
  ExpectRimUnmoved();
}

TEST_F(SlimeDrag, LiftingKeepsTheShapeAndANewTouchContinuesFromIt) {
  w.PointAt(OnTouch(0.0f, 0.0f));
  w.Step();
  w.PointAt(OnTouch(0.2f, 0.0f));
  w.Step();
  w.Release();
  w.Step(3);
  const std::vector<Vector3> deformed = Now();
  EXPECT_NE(deformed, rest);
  // A new touch at the moved apex: its first pass changes nothing, the next pulls again
  // with the weight of the deformed position.
  const Vector3 apex = deformed[0];
  w.PointAt(OnTouch(apex.x, apex.y));
  w.Step();
  EXPECT_EQ(Now(), deformed);
  w.PointAt(OnTouch(apex.x, apex.y + 0.1f));
  w.Step();
  ExpectNear(Now()[0] - deformed[0], ApexPull(apex, TouchPoint(apex.x, apex.y), TouchPoint(apex.x, apex.y + 0.1f)),
             1e-4f);
}

TEST_F(SlimeDrag, AnAnchorInsideTheFalloffStaysPutWhileItsNeighbourMoves) {
  // A touch near the rim: the rim vertex nearest to it lies inside the falloff.
  const Vector3 from = TouchPoint(0.8f, 0.0f);
  const int n = filter->sharedMesh()->vertexCount();
  int anchor = n - kSegments;
  for (int v = n - kSegments; v < n; ++v)
    if (Vec::Distance(rest[static_cast<size_t>(v)], from) < Vec::Distance(rest[static_cast<size_t>(anchor)], from))
      anchor = v;
  ASSERT_LT(Vec::Distance(rest[static_cast<size_t>(anchor)], from), 0.95f);
  // Its neighbour: the vertex that is not on the rim nearest to it.
  int neighbour = 0;
  for (int v = 0; v < n - kSegments; ++v)
    if (Vec::Distance(rest[static_cast<size_t>(v)], rest[static_cast<size_t>(anchor)]) <
        Vec::Distance(rest[static_cast<size_t>(neighbour)], rest[static_cast<size_t>(anchor)]))
      neighbour = v;
  // The touch starts on the dome and slides to the rim; the last step pulls from there.
  w.PointAt(OnTouch(0.3f, 0.0f));
  w.Step();
  w.PointAt(OnTouch(0.8f, 0.0f));
  w.Step();
  const std::vector<Vector3> before = Now();
  w.PointAt(OnTouch(0.8f, 0.15f));
  w.Step();
  EXPECT_EQ(Now()[static_cast<size_t>(anchor)], rest[static_cast<size_t>(anchor)]);
  EXPECT_NE(Now()[static_cast<size_t>(neighbour)], before[static_cast<size_t>(neighbour)]);
  ExpectRimUnmoved();
}

}  // namespace
}  // namespace sg
