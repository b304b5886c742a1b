// Shared and per-object meshes and materials, property blocks, run-time textures.
#include "engine/core/Log.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/Texture2D.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

TEST(Resources, PerObjectMeshAndMaterialLeaveTheSharedOnesAlone) {
  test::TestWorld t;
  const MeshPtr shared = Primitives::CreateMesh(PrimitiveType::Cube);
  SceneObject& a = t.Create("a");
  SceneObject& b = t.Create("b");
  auto& fa = a.AddComponent<MeshFilter>();
  auto& fb = b.AddComponent<MeshFilter>();
  fa.sharedMesh(shared);
  fb.sharedMesh(shared);
  // The first call to mesh() copies the shared mesh and the filter keeps that copy, so later calls
  // return the same pointer.
  const MeshPtr own = fa.mesh();
  EXPECT_NE(own, shared);
  EXPECT_EQ(fa.mesh(), own) << "the copy is made once";
  // A value no corner of the unit cube has, so the shared mesh cannot match it by chance.
  own->MutableVertices()[0] = Vector3(9.0f);
  EXPECT_NE(shared->vertices()[0], Vector3(9.0f));
  EXPECT_EQ(fb.sharedMesh(), shared);

  const MaterialPtr mat = Material::Standard(Color::red());
  auto& ra = a.AddComponent<MeshRenderer>();
  auto& rb = b.AddComponent<MeshRenderer>();
  ra.sharedMaterial(mat);
  rb.sharedMaterial(mat);
  // Asking for material() gives this renderer its own copy, which its sharedMaterial() then
  // returns too. The other renderer still holds the red original.
  ra.material()->color = Color::blue();
  EXPECT_EQ(rb.sharedMaterial()->color, Color::red());
  EXPECT_EQ(ra.sharedMaterial()->color, Color::blue());
}

TEST(Resources, PropertyBlockByNameAndKind) {
  MaterialPropertyBlock p;
  p.SetVectorArray("_Positions", {{1, 2, 3, 0}, {4, 5, 6, 0}});
  p.SetInt("_SphereNum", 2);
  p.SetFloat("_Radius", 0.2f);
  p.SetFloat("_Radius", 0.25f);  // replaced, not added
  EXPECT_EQ(p.properties().size(), 3u);
  EXPECT_EQ(p.GetVectorArray("_Positions").size(), 2u);
  EXPECT_EQ(p.GetInt("_SphereNum"), 2);
  // A value set as an int can also be read as a float.
  EXPECT_FLOAT_EQ(p.GetFloat("_SphereNum"), 2.0f);
  EXPECT_FLOAT_EQ(p.GetFloat("_Radius"), 0.25f);
  EXPECT_FALSE(p.HasProperty("_Missing"));

  test::TestWorld t;
  auto& r = t.Create().AddComponent<MeshRenderer>();
  r.SetPropertyBlock(p);
  MaterialPropertyBlock copy;
  copy.SetFloat("_Other", 1.0f);
  r.GetPropertyBlock(copy);
  EXPECT_FALSE(copy.HasProperty("_Other")) << "the renderer's block replaces the contents";
  EXPECT_EQ(copy.GetInt("_SphereNum"), 2);
}

TEST(Resources, TextureMadeUnreadableRefusesPixelAccess) {
  Texture2D tex(1, 1, TextureFormat::ARGB32, false);
  tex.SetPixel(0, 0, Color::white());
  // SetPixel writes to the readable pixels; the applied ones still hold their initial zero.
  EXPECT_EQ(tex.appliedPixels()[0], 0) << "the GPU side changes only on Apply";
  // This call applies the white pixel and also ends pixel access, so later writes are refused with
  // an error.
  tex.Apply(true, true);
  EXPECT_FALSE(tex.isReadable());
  // White is 255 in all four bytes, so the check does not depend on channel order.
  EXPECT_EQ(tex.appliedPixels(), (std::vector<std::uint8_t>{255, 255, 255, 255}));
  LogCapture log;
  tex.SetPixel(0, 0, Color::black());
  EXPECT_EQ(log.Count(LogLevel::Error, "not readable"), 1);
  EXPECT_EQ(tex.appliedPixels()[0], 255);
}

TEST(Resources, PrimitivesAreUnitSizedWithOutwardFaces) {
  for (const PrimitiveType type : {PrimitiveType::Sphere, PrimitiveType::Cube, PrimitiveType::Capsule}) {
    const MeshPtr m = Primitives::CreateMesh(type);
    const Vector3 size = m->bounds().size();
    EXPECT_NEAR(size.x, 1.0f, 1e-5f) << Primitives::Name(type);
    // The capsule is twice as tall as it is wide.
    EXPECT_NEAR(size.y, type == PrimitiveType::Capsule ? 2.0f : 1.0f, 1e-5f) << Primitives::Name(type);
    // Faces wind so that the computed normals agree with the stored outward ones.
    Mesh copy = *m;
    // Works on a copy so that the stored normals stay available for comparison.
    copy.RecalculateNormals();
    for (int i = 0; i < m->vertexCount(); ++i) {
      if (glm::length(copy.normals()[i]) < 0.5f) continue;  // seam vertices at the poles touch no face
      // A dot product of 0.5 is 60 degrees between unit normals. That leaves room for averaging
      // over flat faces, while reversed winding gives a negative value and fails.
      ASSERT_GT(glm::dot(copy.normals()[i], m->normals()[i]), 0.5f) << Primitives::Name(type) << " vertex " << i;
    }
  }
}

}  // namespace
}  // namespace sg
