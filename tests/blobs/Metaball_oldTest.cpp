// The shader metaball: the sphere disc and its shader properties, the refusal of a disc the
// shader cannot hold, and dragging one sphere with the pointer.
#include "blobs/Metaball_old.h"
#include "blobs/BlobWorld.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Primitives.h"
#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sg {
namespace {

// A blob object drawn with the "Metaball" shader, its disc made when it comes alive.
struct ShaderBlob {
  explicit ShaderBlob(float radius) {
    SceneObject& o = Primitives::CreateObject(PrimitiveType::Cube);
    o.transform().localScale(Vector3(4.0f));
    renderer = o.GetComponent<MeshRenderer>();
    renderer->sharedMaterial(std::make_shared<Material>("Metaball"));
    // Overrides set before the component are kept.
    MaterialPropertyBlock early;
    early.SetColor("_Color", Color(0.2f, 0.4f, 0.9f, 1.0f));
    renderer->SetPropertyBlock(early);
    // Fields are set while the object is inactive, as a scene sets them, before it comes alive.
    o.SetActive(false);
    blob = &o.AddComponent<Metaball_old>();
    blob->radius = radius;
    blob->mainCamera = w.camera;
    o.SetActive(true);
  }
  std::vector<Vector4> Positions() const { return renderer->propertyBlock().GetVectorArray("_Positions"); }

  test::BlobWorld w;
  LogCapture log;  // after the world: it hears the world's own context
  MeshRenderer* renderer = nullptr;
  Metaball_old* blob = nullptr;
};

TEST(Metaball_old, TheDiscHoldsTheSpheresWhoseCentreLiesAtLeast02InsideTheRadius) {
  struct Case {
    float radius;
    int spheres;
  };
  for (const Case& c : {Case{0.6f, 21}, Case{0.3f, 1}, Case{0.2f, 0}}) {
    SCOPED_TRACE(c.radius);
    ShaderBlob s(c.radius);
    ASSERT_EQ(static_cast<int>(s.blob->sphereList.size()), c.spheres);
    const MaterialPropertyBlock& p = s.renderer->propertyBlock();
    EXPECT_EQ(p.GetInt("_SphereNum"), c.spheres);
    EXPECT_FLOAT_EQ(p.GetFloat("_Radius"), 0.2f);
    EXPECT_TRUE(p.HasProperty("_Color"));
    const std::vector<Vector4> positions = s.Positions();
    ASSERT_EQ(static_cast<int>(positions.size()), c.spheres);
    for (size_t i = 0; i < positions.size(); ++i) {
      const SceneObject& sphere = *s.blob->sphereList[i];
      EXPECT_EQ(Vector3(positions[i]), sphere.transform().position());
      EXPECT_EQ(positions[i].z, 0.0f);
      EXPECT_EQ(positions[i].w, 0.0f);
      EXPECT_LE(Vec::Magnitude(Vector3(positions[i])) + 0.2f, c.radius + 1e-6f);
      EXPECT_EQ(sphere.layer, LayerMask::NameToLayer("Metaball"));
      EXPECT_EQ(sphere.transform().parent(), &s.blob->transform());
      // Made at scale 0.4 and parented keeping its world size: collider radius 0.2.
      EXPECT_NEAR(sphere.transform().lossyScale().x, 0.4f, 1e-6f);
      EXPECT_FALSE(sphere.GetComponent<MeshRenderer>()->enabled());
    }
    // Row by row: y outer, x inner.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end(), [](const Vector4& a, const Vector4& b) {
      return a.y < b.y - 1e-4f || (std::abs(a.y - b.y) <= 1e-4f && a.x < b.x);
    }));
  }
}

TEST(Metaball_old, TheFirstRowOfTheRadius06DiscStartsAtY03) {
  ShaderBlob s(0.6f);
  const std::vector<Vector4> p = s.Positions();
  ASSERT_EQ(p.size(), 21u);
  const float expected[][2] = {{-0.15f, -0.3f}, {0.0f, -0.3f}, {0.15f, -0.3f}, {-0.3f, -0.15f}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(p[i].x, expected[i][0], 1e-6f) << i;
    EXPECT_NEAR(p[i].y, expected[i][1], 1e-6f) << i;
  }
}

TEST(Metaball_old, ADiscPastTheShadersLimitMakesItsFirstSpheresUpToItWithOneWarning) {
  struct Case {
    float radius;
    int spheres;
    int warnings;
  };
  // Radius 1.15 was refused before the spheres went to a data texture; 2.9 makes 1,036.
  for (const Case& c : {Case{1.15f, 137, 0}, Case{2.9f, 1036, 0}, Case{6.5f, kMetaballShaderMaxSpheres, 1}}) {
    SCOPED_TRACE(c.radius);
    ShaderBlob s(c.radius);
    ASSERT_EQ(static_cast<int>(s.blob->sphereList.size()), c.spheres);
    EXPECT_EQ(s.renderer->propertyBlock().GetInt("_SphereNum"), c.spheres);
    EXPECT_EQ(
        s.log.Count(LogLevel::Error, "so only the first " + std::to_string(kMetaballShaderMaxSpheres) + " are made"),
        c.warnings);
    EXPECT_EQ(static_cast<int>(s.log.texts(LogLevel::Error).size()), c.warnings);
    // Row by row from the bottom: the first sphere lies on the lowest row inside the disc.
    const std::vector<Vector4> p = s.Positions();
    ASSERT_EQ(static_cast<int>(p.size()), c.spheres);
    EXPECT_LT(p.front().y, -c.radius + 0.35f);
    for (size_t i = 1; i < p.size(); ++i) ASSERT_GE(p[i].y, p[i - 1].y) << i;
  }
}

TEST(Metaball_old, DraggingMovesOnlyTheHeldSphereAndHoldingStillRewritesTheSamePositions) {
  ShaderBlob s(0.6f);
  s.w.Step();
  const std::vector<Vector4> rest = s.Positions();
  // Sphere 10 lies at the origin; press over it, then drag right.
  ASSERT_EQ(Vector3(rest[10]), Vector3(0.0f));
  s.w.PointAt({0.0f, 0.0f, 0.0f});
  s.w.Step();
  s.w.PointAt({0.3f, 0.0f, 0.0f});
  s.w.Step();
  const std::vector<Vector4> dragged = s.Positions();
  for (size_t i = 0; i < rest.size(); ++i) EXPECT_TRUE(i == 10 || dragged[i] == rest[i]) << i;
  // The drag plane lies at z = radius = 0.6, 5.6 in front of the camera; drag points start at
  // the camera, not at the ray's origin 0.3 ahead on the near plane, so they lie on z = 0.3:
  // the pointer's 0.3 at z = 0 is 0.3 x 5.3 / 5 there.
  EXPECT_NEAR(dragged[10].x, 0.3f * 5.3f / 5.0f, 1e-4f);
  EXPECT_NEAR(dragged[10].y, 0.0f, 1e-5f);
  // Held still: the block is written again on every pass, with the same values.
  s.renderer->SetPropertyBlock(MaterialPropertyBlock{});
  s.w.Step();
  EXPECT_EQ(s.Positions(), dragged);
  // Released: nothing is written.
  s.w.Release();
  s.w.Step();
  s.renderer->SetPropertyBlock(MaterialPropertyBlock{});
  s.w.Step(2);
  EXPECT_TRUE(s.Positions().empty());
}

}  // namespace
}  // namespace sg
