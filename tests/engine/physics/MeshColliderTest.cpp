#include "engine/physics/MeshCollider.h"

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace sg {
namespace {

using test::PrintTo;

// A 10 × 10 grid over [-5, 5]² at y = 0; the object may sit under a scaled parent. Each case
// edits the mesh in its own way, then casts a ray. Rays at a raised slope run level, so that
// they miss every box of a tree that was not brought up to date.
struct EditCase {
  const char* name;
  Vector3 parentScale;
  void (*edit)(MeshCollider& collider, Mesh& mesh);
  Ray ray;
  bool hits;
  Vector3 point;   ///< expected world hit
  Vector3 normal;  ///< expected world normal
};

class MeshEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(MeshEdit, RayMeetsTheEditedSurface) {
  const EditCase& c = GetParam();
  test::TestWorld t(0.02f);
  SceneObject& parent = t.Create("parent");
  parent.transform().localScale(c.parentScale);
  SceneObject& o = t.Create("slime");
  o.transform().SetParent(&parent.transform(), false);
  auto mesh = test::MakeGrid(10, 5.0f);
  auto& collider = o.AddComponent<MeshCollider>();
  collider.sharedMesh(mesh);
  t.Step();  // built before the edit, so that the edit has something to replace
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray(Vector3(2.5f, 20, 1.3f), Vector3(0, -1, 0)), hit));
  c.edit(collider, *mesh);
  t.Step();
  const bool got = Physics::Raycast(c.ray, hit);
  ASSERT_EQ(got, c.hits);
  if (!got) return;
  EXPECT_EQ(hit.collider, &collider);
  EXPECT_NEAR(Vec::Distance(hit.point, c.point), 0.0f, 1e-3f)
      << hit.point.x << " " << hit.point.y << " " << hit.point.z;
  EXPECT_NEAR(Vec::Distance(hit.normal, c.normal), 0.0f, 1e-4f) << hit.normal.x << " " << hit.normal.y;
  EXPECT_GE(hit.triangleIndex, 0);
}

/// Every vertex raised by 1 + x / 5 (a slope y = 1 + x / 5).
std::vector<Vector3> Sloped(const Mesh& mesh) {
  std::vector<Vector3> v = mesh.vertices();
  for (Vector3& p : v) p.y = 1.0f + p.x / 5.0f;
  return v;
}

const Vector3 kUp(0, 1, 0);
const Ray kDown(Vector3(2.5f, 20, 1.3f), Vector3(0, -1, 0));
const Ray kLevel(Vector3(-10, 1.5f, 1.3f), Vector3(1, 0, 0));  // meets y = 1 + x / 5 at x = 2.5
const Vector3 kSlopeNormal = Vec::Normalized(Vector3(-0.2f, 1, 0));
const Vector3 kScaledSlopeNormal = Vec::Normalized(Vector3(-0.2f * 3 / 2, 1, 0));  // under scale (2, 3, 1)

INSTANTIATE_TEST_SUITE_P(
    Physics, MeshEdit,
    ::testing::Values(
        EditCase{"VerticesSetAndMeshAssignedAgain", Vector3(1),
                 [](MeshCollider& c, Mesh& m) {
                   m.vertices(Sloped(m));
                   c.sharedMesh(c.sharedMesh());
                 },
                 kLevel, true, Vector3(2.5f, 1.5f, 1.3f), kSlopeNormal},
        EditCase{"VersionChangeAlone", Vector3(1), [](MeshCollider&, Mesh& m) { m.vertices(Sloped(m)); }, kLevel,
                 true, Vector3(2.5f, 1.5f, 1.3f), kSlopeNormal},
        EditCase{"EditedInPlaceThenAssignedAgain", Vector3(1),
                 [](MeshCollider& c, Mesh& m) {
                   m.MutableVertices() = Sloped(m);
                   c.sharedMesh(c.sharedMesh());
                 },
                 kLevel, true, Vector3(2.5f, 1.5f, 1.3f), kSlopeNormal},
        EditCase{"UnderNonUniformScale", Vector3(2, 3, 1),
                 [](MeshCollider&, Mesh& m) { m.vertices(Sloped(m)); },
                 // world surface y = 3 (1 + (x / 2) / 5) meets y = 3.75 at x = 2.5
                 Ray(Vector3(-10, 3.75f, 1.3f), Vector3(1, 0, 0)), true, Vector3(2.5f, 3.75f, 1.3f),
                 kScaledSlopeNormal},
        EditCase{"TrianglesRemoved", Vector3(1),
                 [](MeshCollider&, Mesh& m) {
                   std::vector<uint32_t> cornerQuad(m.triangles().begin(), m.triangles().begin() + 6);
                   m.triangles(std::move(cornerQuad));  // the corner quad at (-5, -5) only
                 },
                 kDown, false, {}, {}},
        EditCase{"NewMeshAssigned", Vector3(1),
                 [](MeshCollider& c, Mesh&) { c.sharedMesh(test::MakeGrid(4, 5.0f, -2.0f)); }, kDown, true,
                 Vector3(2.5f, -2.0f, 1.3f), kUp},
        EditCase{"MeshRemoved", Vector3(1), [](MeshCollider& c, Mesh&) { c.sharedMesh(nullptr); }, kDown, false, {},
                 {}}),
    test::CaseName());

TEST(MeshCollider, IndexOutOfRangeGivesNoShapeAndOneErrorLine) {
  test::TestWorld t(0.02f);
  LogCapture capture;
  auto mesh = test::MakeGrid(1, 1.0f);
  mesh->triangles({0, 1, 7});
  t.Create("bad").AddComponent<MeshCollider>().sharedMesh(mesh);
  t.Step(3);
  EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0, 5, 0), Vector3(0, -1, 0))));
  EXPECT_EQ(capture.Count(LogLevel::Error, "index out of range"), 1);
}

}  // namespace
}  // namespace sg
