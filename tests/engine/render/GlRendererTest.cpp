// Headless frames checked by properties of their pixels, not against stored pictures.
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Canvas.h"
#include "engine/graphics/Gizmos.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "engine/render/GlRenderer.h"
#include "support/CaseNames.h"
#include "support/ResultChecks.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace sg {
namespace {

using test::PrintTo;

constexpr int kSize = 64;

struct Pixel {
  int r, g, b;
};

class GlRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SurfaceOptions o;
    o.width = kSize;
    o.height = kSize;
    o.headless = true;
    renderer = &t.world.GetOrAddModule<GlRenderer>(o);
    ASSERT_TRUE(test::Succeeded(renderer->started()));
  }

  // A camera at (0, 0, -5) looking along +z, clearing to the given colour.
  Camera& AddCamera(const Color& clear) {
    SceneObject& o = t.Create("Camera");
    o.transform().position({0.0f, 0.0f, -5.0f});
    Camera& c = o.AddComponent<Camera>();
    c.clearColor = clear;
    return c;
  }

  void Frame() {
    t.Step();
    renderer->ReadPixels(pixels, width, height);
  }
  // Pixel at x from the left, y from the bottom.
  Pixel At(int x, int y) const {
    const size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  // Pixel of a world point as the camera sees it.
  Pixel SeenAt(const Camera& camera, const Vector3& world) const {
    const Vector3 p = camera.WorldToScreenPoint(world);
    return At(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  int CountWhere(bool (*pred)(const Pixel&)) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += pred(At(x, y)) ? 1 : 0;
    return n;
  }

  test::TestWorld t;
  GlRenderer* renderer = nullptr;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
};

bool Near(const Pixel& p, int r, int g, int b, int tol = 3) {
  return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

TEST_F(GlRendererTest, LitRedCubeInTheMiddleOverTheClearColour) {
  AddCamera(Color(0.0f, 0.0f, 1.0f));
  SceneObject& light = t.Create("Light");
  light.AddComponent<Light>();  // shines along +z, straight at the cube's front face
  SceneObject& cube = Primitives::CreateObject(PrimitiveType::Cube);
  cube.GetComponent<MeshRenderer>()->sharedMaterial(Material::Standard(Color::red()));
  Frame();
  ASSERT_EQ(width, kSize);
  const Pixel c = At(kSize / 2, kSize / 2);
  EXPECT_GT(c.r, 200);
  EXPECT_LT(c.g, 30);
  EXPECT_LT(c.b, 30);
  for (const auto& [x, y] : {std::pair{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}})
    EXPECT_TRUE(Near(At(x, y), 0, 0, 255)) << x << "," << y;
}

// Of two cameras of the same depth the one on the later object draws last, and the light on the
// first object lights the scene, though the later object's camera and light were added first.
TEST_F(GlRendererTest, CameraTiesAndTheLightFollowTheObjectsNotTheirAdding) {
  SceneObject& first = t.Create("first");
  SceneObject& second = t.Create("second");
  for (SceneObject* o : {&first, &second}) o->transform().position({0.0f, 0.0f, -5.0f});
  const auto add = [](SceneObject& o, const Color& clear, const Color& light) {
    Light& l = o.AddComponent<Light>();
    l.color = light;
    l.ambient = Color::black();
    o.AddComponent<Camera>().clearColor = clear;
  };
  add(second, Color(0.0f, 1.0f, 0.0f), Color(0.0f, 0.0f, 1.0f));
  add(first, Color(0.5f, 0.5f, 0.5f), Color(1.0f, 0.0f, 0.0f));
  SceneObject& cube = Primitives::CreateObject(PrimitiveType::Cube);
  cube.GetComponent<MeshRenderer>()->sharedMaterial(Material::Standard(Color::white()));
  Frame();
  const Pixel c = At(kSize / 2, kSize / 2);
  EXPECT_GT(c.r, 200);
  EXPECT_LT(c.b, 30);
  EXPECT_TRUE(Near(At(0, 0), 0, 255, 0));
}

// A new material is plain Lambert: ambient plus the light times the cosine, with no highlight
// whatever the exponent while the glossiness is 0.
TEST_F(GlRendererTest, DefaultMaterialIsPlainLambert) {
  AddCamera(Color::black());
  Light& light = t.Create("Light").AddComponent<Light>();
  light.transform().rotation(Rot::Euler(0.0f, 40.0f, 0.0f));  // 40 degrees off the cube's front face
  light.intensity = 0.5f;
  SceneObject& cube = Primitives::CreateObject(PrimitiveType::Cube);
  const MaterialPtr m = Material::Standard(Color(0.5f, 0.5f, 0.5f));
  m->shininess = 4.0f;
  cube.GetComponent<MeshRenderer>()->sharedMaterial(m);
  Frame();
  const float diffuse = 0.5f * std::cos(40.0f * Mathf::Deg2Rad);
  for (const auto& [x, y] : {std::pair{kSize / 2, kSize / 2}, {kSize / 2 - 4, kSize / 2 + 4}}) {
    const Pixel p = At(x, y);
    EXPECT_NEAR(p.r, 255.0f * 0.5f * (light.ambient.r + diffuse), 1.0f);
    EXPECT_NEAR(p.g, 255.0f * 0.5f * (light.ambient.g + diffuse), 1.0f);
    EXPECT_NEAR(p.b, 255.0f * 0.5f * (light.ambient.b + diffuse), 1.0f);
  }
}

TEST_F(GlRendererTest, PlusXShowsOnTheRight) {
  AddCamera(Color::black());
  SceneObject& cube = Primitives::CreateObject(PrimitiveType::Cube);
  cube.transform().position({1.5f, 0.0f, 0.0f});
  cube.GetComponent<MeshRenderer>()->sharedMaterial(Material::Unlit(Color::green()));
  Frame();
  EXPECT_GT(At(kSize * 3 / 4, kSize / 2).g, 200);
  EXPECT_LT(At(kSize / 4, kSize / 2).g, 10);
}

// A bar of two bones along +x: the right half follows the second bone. Bones beyond what the
// shader holds take the CPU path, which must agree.
struct SkinCase {
  int extraBones;  ///< unused bind poses added to force the CPU path
  const char* name() const { return extraBones == 0 ? "Gpu" : "Cpu"; }
};
void PrintTo(const SkinCase& c, std::ostream* os) { *os << c.name() << " skinning"; }
class SkinnedTest : public GlRendererTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(SkinnedTest, MeshFollowsARotatedBone) {
  AddCamera(Color::black());
  SceneObject& root = t.Create("Root");
  SceneObject& tip = t.Create("Tip");
  tip.transform().SetParent(&root.transform(), false);
  tip.transform().localPosition({0.0f, 0.0f, 0.0f});

  // Quads from x = -1 to 1 (height 0.4), vertices right of 0 bound to the tip bone.
  auto mesh = std::make_shared<Mesh>();
  std::vector<Vector3> v;
  std::vector<BoneWeight> w;
  std::vector<uint32_t> idx;
  for (int i = 0; i <= 4; ++i) {
    const float x = -1.0f + 0.5f * static_cast<float>(i);
    v.push_back({x, -0.2f, 0.0f});
    v.push_back({x, 0.2f, 0.0f});
    BoneWeight bw;
    bw.weight0 = 1.0f;
    bw.boneIndex0 = x > 0.01f ? 1 : 0;
    w.push_back(bw);
    w.push_back(bw);
  }
  for (uint32_t i = 0; i < 4; ++i) idx.insert(idx.end(), {2 * i, 2 * i + 1, 2 * i + 3, 2 * i, 2 * i + 3, 2 * i + 2});
  mesh->vertices(v);
  mesh->boneWeights(w);
  mesh->triangles(idx);
  std::vector<Matrix4x4> bind(2 + static_cast<size_t>(GetParam().extraBones), Matrix4x4(1.0f));
  mesh->bindposes(bind);
  mesh->RecalculateBounds();

  SceneObject& body = t.Create("Body");
  auto& smr = body.AddComponent<SkinnedMeshRenderer>();
  smr.sharedMesh(mesh);
  smr.bones = {&root.transform(), &tip.transform()};
  smr.sharedMaterial(Material::Unlit(Color::white()));
  smr.material()->cull = CullMode::Off;

  // At rest: the bar lies across the middle row.
  Frame();
  const int right = kSize / 2 + 10, up = kSize / 2 + 10;
  EXPECT_GT(At(right, kSize / 2).r, 200);
  EXPECT_LT(At(kSize / 2 + 2, up).r, 10);
  // The tip turned by 90 degrees about z: the right half now points up.
  tip.transform().localRotation(Rot::AngleAxis(90.0f, Vec3::forward));
  Frame();
  EXPECT_LT(At(right, kSize / 2).r, 10);
  EXPECT_GT(At(kSize / 2, up).r, 200);
  EXPECT_GT(At(kSize / 2 - 10, kSize / 2).r, 200) << "the root half stays";
}

INSTANTIATE_TEST_SUITE_P(Paths, SkinnedTest, ::testing::Values(SkinCase{0}, SkinCase{60}),
                         [](const auto& c) { return std::string(c.param.name()); });

TEST_F(GlRendererTest, FadeImageAtHalfAlphaHalvesAWhiteFrame) {
  AddCamera(Color::white());
  SceneObject& fade = t.Create("~Fade");
  fade.AddComponent<Canvas>().sortingOrder = 100;
  SceneObject& imageObject = t.Create("~Fade_Image");
  imageObject.transform().SetParent(&fade.transform(), false);
  Image& image = imageObject.AddComponent<Image>();
  image.anchorMin = {0.0f, 0.0f};
  image.anchorMax = {1.0f, 1.0f};
  image.offsetMin = image.offsetMax = {0.0f, 0.0f};
  auto tex = std::make_shared<Texture2D>(1, 1, TextureFormat::ARGB32, false);
  tex->SetPixel(0, 0, Color::white());
  tex->Apply(true, true);
  image.texture = tex;
  image.color = Color(0.0f, 0.0f, 0.0f, 0.5f);
  Frame();
  for (const auto& [x, y] : {std::pair{0, 0}, {kSize / 2, kSize / 2}, {kSize - 1, kSize - 1}})
    EXPECT_TRUE(Near(At(x, y), 128, 128, 128, 2)) << x << "," << y << ": " << At(x, y).r;
}

// Draws a wire box around the origin.
struct BoxGizmo : Component {
  void OnDrawGizmos() override {
    Gizmos::color(Color(1.0f, 0.0f, 1.0f));
    Gizmos::DrawWireCube(Vector3(0.0f), Vector3(2.0f));
  }
};

TEST_F(GlRendererTest, GizmoWireBoxOnlyWhenAskedFor) {
  AddCamera(Color::black());
  t.Create("Gizmo").AddComponent<BoxGizmo>();
  auto magenta = [](const Pixel& p) { return p.r > 200 && p.g < 40 && p.b > 200; };
  for (const bool on : {false, true, false}) {
    renderer->gizmos.enabled = on;
    Frame();
    if (on)
      EXPECT_GT(CountWhere(magenta), 40);
    else
      EXPECT_EQ(CountWhere(magenta), 0);
  }
}

TEST_F(GlRendererTest, MeshUploadedAgainOnlyWhenChanged) {
  AddCamera(Color::black());
  SceneObject& cube = Primitives::CreateObject(PrimitiveType::Cube);
  const int before = renderer->cache().meshUploads;
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(renderer->cache().meshUploads, before + 1);
  const MeshPtr& mesh = cube.GetComponent<MeshFilter>()->mesh();  // a per-object copy: a new mesh
  mesh->MutableVertices()[0].x -= 0.1f;
  mesh->MarkModified();
  Frame();
  Frame();
  EXPECT_EQ(renderer->cache().meshUploads, before + 2);
  mesh->MarkModified();
  Frame();
  EXPECT_EQ(renderer->cache().meshUploads, before + 3);
}

// A mesh the camera cannot see costs no draw; one reaching into the view from outside is drawn.
TEST_F(GlRendererTest, MeshesOutsideTheViewAreNotDrawn) {
  AddCamera(Color::black());
  SceneObject& cube = Primitives::CreateObject(PrimitiveType::Cube);
  Frame();
  const int oneCube = renderer->lastFrame().drawCalls;
  SceneObject& hidden = Primitives::CreateObject(PrimitiveType::Cube);
  hidden.transform().position({0.0f, 0.0f, -20.0f});  // behind the camera
  Frame();
  EXPECT_EQ(renderer->lastFrame().drawCalls, oneCube);
  cube.transform().position({3.0f, 0.0f, 0.0f});  // its left half at the right edge
  Frame();
  EXPECT_EQ(renderer->lastFrame().drawCalls, oneCube);
  EXPECT_GT(At(kSize - 1, kSize / 2).r, 0);
}

TEST_F(GlRendererTest, MetaballShaderDrawsTheSpheresItIsGiven) {
  AddCamera(Color::black());
  SceneObject& blob = Primitives::CreateObject(PrimitiveType::Cube);
  blob.transform().localScale(Vector3(3.0f));
  auto& r = *blob.GetComponent<MeshRenderer>();
  auto mat = std::make_shared<Material>("Metaball");
  mat->color = Color::white();
  r.sharedMaterial(mat);
  MaterialPropertyBlock block;
  block.SetVectorArray("_Positions", {{-0.4f, 0.0f, 0.0f, 0.0f}, {0.4f, 0.0f, 0.0f, 0.0f}});
  block.SetInt("_SphereNum", 2);
  block.SetFloat("_Radius", 0.3f);
  r.SetPropertyBlock(block);
  Frame();
  auto lit = [](const Pixel& p) { return p.r > 40; };
  // Both spheres, merged: the middle between them is filled too; the far left is empty.
  const int atSphere = kSize / 2 + static_cast<int>(0.4f / (5.0f * 0.57735f) * kSize / 2.0f);
  EXPECT_TRUE(lit(At(atSphere, kSize / 2)));
  EXPECT_TRUE(lit(At(kSize - atSphere, kSize / 2)));
  EXPECT_TRUE(lit(At(kSize / 2, kSize / 2)));
  EXPECT_FALSE(lit(At(2, kSize / 2)));
  const int twoSpheres = CountWhere(lit);
  // The same two at the end of 1,024 (the others far below the cube): the same picture.
  std::vector<Vector4> many(1022, Vector4(0.0f, -40.0f, 0.0f, 0.0f));
  for (size_t i = 0; i < many.size(); ++i) many[i].x = 0.1f * static_cast<float>(i % 100);
  many.push_back({-0.4f, 0.0f, 0.0f, 0.0f});
  many.push_back({0.4f, 0.0f, 0.0f, 0.0f});
  block.SetVectorArray("_Positions", many);
  block.SetInt("_SphereNum", 1024);
  r.SetPropertyBlock(block);
  Frame();
  EXPECT_EQ(CountWhere(lit), twoSpheres);
  // Past the shader's limit only the first ones are drawn (here the far ones), with one
  // warning however many frames ask for more.
  LogCapture log;
  many.insert(many.begin(), static_cast<size_t>(kMetaballShaderMaxSpheres), Vector4(0.0f, -40.0f, 0.0f, 0.0f));
  block.SetVectorArray("_Positions", many);
  block.SetInt("_SphereNum", static_cast<int>(many.size()));
  r.SetPropertyBlock(block);
  Frame();
  Frame();
  EXPECT_EQ(CountWhere(lit), 0);
  EXPECT_EQ(log.Count(LogLevel::Error, "shader draws " + std::to_string(kMetaballShaderMaxSpheres) + " of"), 1);
  // No spheres: nothing is drawn.
  block.SetInt("_SphereNum", 0);
  r.SetPropertyBlock(block);
  Frame();
  EXPECT_EQ(CountWhere(lit), 0);
}

// A far box, whatever its kind of surface, fades into the fog; a near one keeps its colour.
TEST_F(GlRendererTest, FogPullsFarSurfacesToTheFogColour) {
  Camera& camera = AddCamera(Color::black());
  camera.fogColor = Color(0.2f, 0.6f, 0.9f);
  camera.fogStart = 8.0f;
  camera.fogEnd = 20.0f;
  t.Create("Light").AddComponent<Light>();
  const MaterialPtr materials[] = {Material::Standard(Color::red()), Material::Unlit(Color::red()),
                                   Material::Transparent(Color(1.0f, 0.0f, 0.0f, 1.0f))};
  SceneObject& box = Primitives::CreateObject(PrimitiveType::Cube);
  for (const MaterialPtr& m : materials) {
    box.GetComponent<MeshRenderer>()->sharedMaterial(m);
    box.transform().position({0.0f, 0.0f, 40.0f});
    box.transform().localScale(Vector3(8.0f));
    Frame();
    EXPECT_TRUE(Near(At(kSize / 2, kSize / 2), 51, 153, 230, 2)) << m->shader << " far: " << At(kSize / 2, kSize / 2).b;
    box.transform().position({0.0f, 0.0f, 0.0f});
    box.transform().localScale(Vector3(1.0f));
    Frame();
    EXPECT_GT(At(kSize / 2, kSize / 2).r, 200) << m->shader << " near";
    EXPECT_LT(At(kSize / 2, kSize / 2).b, 10) << m->shader << " near";
  }
}

TEST_F(GlRendererTest, SkyRunsFromTheHorizonColourToTheZenithColour) {
  Camera& camera = AddCamera(Color(0.9f, 0.8f, 0.6f));
  camera.clearFlags = CameraClearFlags::Sky;
  camera.skyColor = Color(0.1f, 0.3f, 0.7f);
  // A 90 degree view looking 45 degrees up: the bottom row is level, the top row straight up.
  camera.fieldOfView = 90.0f;
  camera.transform().rotation(Rot::Euler(-45.0f, 0.0f, 0.0f));
  Frame();
  // The whole bottom row looks level; only the top row's middle looks straight up.
  for (const int x : {0, kSize / 2, kSize - 1}) EXPECT_TRUE(Near(At(x, 0), 230, 204, 153, 3)) << x;
  EXPECT_TRUE(Near(At(kSize / 2, kSize - 1), 26, 77, 179, 3));
  const Pixel middle = At(kSize / 2, kSize / 2);
  EXPECT_LT(middle.r, 200);
  EXPECT_GT(middle.r, 40);
}

// Ground seen from above at an angle; a box hovers over the origin in a light from straight
// above. The ground under the box darkens when the light casts, the box casts and the ground
// receives; beside it the ground stays as lit as with no shadows (no acne).
struct ShadowCase {
  const char* name;
  bool shadows, cast, receive, dark;
};
class ShadowTest : public GlRendererTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowTest, GroundDarkensUnderTheCasterOnly) {
  const ShadowCase& c = GetParam();
  Camera& camera = AddCamera(Color::black());
  camera.transform().position({0.0f, 5.0f, -5.0f});
  camera.transform().rotation(Rot::Euler(45.0f, 0.0f, 0.0f));
  Light& light = t.Create("Light").AddComponent<Light>();
  light.transform().rotation(Rot::Euler(90.0f, 0.0f, 0.0f));
  light.ambient = Color(0.2f, 0.2f, 0.2f);
  light.shadows = c.shadows;
  SceneObject& ground = Primitives::CreateObject(PrimitiveType::Plane);
  ground.GetComponent<MeshRenderer>()->sharedMaterial(Material::Standard(Color::white()));
  ground.GetComponent<MeshRenderer>()->receiveShadows = c.receive;
  SceneObject& box = Primitives::CreateObject(PrimitiveType::Cube);
  box.transform().position({0.0f, 1.5f, 0.0f});
  box.GetComponent<MeshRenderer>()->castShadows = c.cast;
  Frame();
  const Pixel under = SeenAt(camera, {0.0f, 0.0f, 0.0f});
  const Pixel beside = SeenAt(camera, {2.0f, 0.0f, 0.0f});
  const Pixel near = SeenAt(camera, {0.0f, 0.0f, -0.8f});
  EXPECT_TRUE(Near(beside, 255, 255, 255, 1)) << beside.r;
  EXPECT_TRUE(Near(near, 255, 255, 255, 1)) << "just past the shadow's edge: " << near.r;
  if (c.dark)
    EXPECT_TRUE(Near(under, 51, 51, 51, 2)) << under.r;
  else
    EXPECT_TRUE(Near(under, 255, 255, 255, 1)) << under.r;
}

INSTANTIATE_TEST_SUITE_P(Flags, ShadowTest,
                         ::testing::Values(ShadowCase{"On", true, true, true, true},
                                           ShadowCase{"LightOff", false, true, true, false},
                                           ShadowCase{"NotCasting", true, false, true, false},
                                           ShadowCase{"NotReceiving", true, true, false, false}),
                         test::CaseName());

// A box resting on the ground in a light from 60 degrees up: its shadow, as dark as the
// strength says, starts at its foot (no gap) and ends where the slant says.
TEST_F(GlRendererTest, ShadowStartsAtTheCastersFootAtItsStrength) {
  Camera& camera = AddCamera(Color::black());
  camera.transform().position({0.0f, 6.0f, 2.0f});
  camera.transform().rotation(Rot::Euler(90.0f, 0.0f, 0.0f));
  Light& light = t.Create("Light").AddComponent<Light>();
  light.transform().rotation(Rot::Euler(60.0f, 0.0f, 0.0f));  // down and along +z
  light.ambient = Color::black();
  light.shadows = true;
  light.shadowStrength = 0.5f;
  Primitives::CreateObject(PrimitiveType::Plane).GetComponent<MeshRenderer>()->sharedMaterial(Material::Standard());
  Primitives::CreateObject(PrimitiveType::Cube).transform().position({0.0f, 0.5f, 0.0f});
  Frame();
  // The shadow runs from the box's foot at z = 0.5 to 0.5 + 1 / tan 60 = 1.08.
  const float lit = 255.0f * std::sin(60.0f * Mathf::Deg2Rad);
  for (const float z : {0.58f, 0.8f, 1.0f})
    EXPECT_NEAR(SeenAt(camera, {0.0f, 0.0f, z}).r, lit * 0.5f, 3.0f) << z;
  for (const float z : {-1.2f, 1.2f, 2.0f})
    EXPECT_NEAR(SeenAt(camera, {0.0f, 0.0f, z}).r, lit, 2.0f) << z;
}

// A sphere lit from the camera's side (or from behind it): gloss brightens the middle, the rim
// the outline, translucency lets a light from behind shine through.
struct SurfaceCase {
  const char* name;
  float glossiness, rimStrength, translucency;
  bool lightBehind;
  bool brighterMiddle, brighterEdge;
};
class SurfaceTest : public GlRendererTest, public ::testing::WithParamInterface<SurfaceCase> {};

TEST_P(SurfaceTest, TermsBrightenWhereTheyShould) {
  const SurfaceCase& c = GetParam();
  AddCamera(Color::black());
  Light& light = t.Create("Light").AddComponent<Light>();
  light.transform().rotation(Rot::Euler(0.0f, c.lightBehind ? 180.0f : 0.0f, 0.0f));
  light.color = Color(0.6f, 0.6f, 0.6f);
  SceneObject& ball = Primitives::CreateObject(PrimitiveType::Sphere);
  ball.transform().localScale(Vector3(3.0f));
  MeshRenderer& r = *ball.GetComponent<MeshRenderer>();
  r.sharedMaterial(Material::Standard(Color(0.2f, 0.5f, 0.2f)));
  // Radius 1.5 at 5 units: the outline is 0.31 of the half width from the middle.
  const int edge = kSize / 2 + static_cast<int>(0.95f * 1.5f / std::sqrt(5.0f * 5.0f - 1.5f * 1.5f) / 0.57735f * kSize / 2);
  Frame();
  const Pixel plainMiddle = At(kSize / 2, kSize / 2), plainEdge = At(edge, kSize / 2);
  Material& m = *r.material();
  m.glossiness = c.glossiness;
  m.rimStrength = c.rimStrength;
  m.translucency = c.translucency;
  Frame();
  const Pixel middle = At(kSize / 2, kSize / 2), rim = At(edge, kSize / 2);
  if (c.brighterMiddle)
    EXPECT_GT(middle.g, plainMiddle.g + 20) << middle.g;
  else
    EXPECT_NEAR(middle.g, plainMiddle.g, 3);
  if (c.brighterEdge)
    EXPECT_GT(rim.g, plainEdge.g + 20) << plainEdge.g << " -> " << rim.g;
  else
    EXPECT_NEAR(rim.g, plainEdge.g, 8);
}

INSTANTIATE_TEST_SUITE_P(Terms, SurfaceTest,
                         ::testing::Values(SurfaceCase{"Gloss", 1.0f, 0.0f, 0.0f, false, true, false},
                                           SurfaceCase{"Rim", 0.0f, 1.0f, 0.0f, false, false, true},
                                           SurfaceCase{"Translucency", 0.0f, 0.0f, 0.8f, true, true, true}),
                         test::CaseName());

}  // namespace
}  // namespace sg
