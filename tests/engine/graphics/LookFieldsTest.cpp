// The look of surfaces, sky, fog and shadows through a scene file: what a file names loads,
// what is saved loads back the same, and a new component keeps today's plain look.
#include "engine/core/CoreComponents.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/io/BuildListFile.h"
#include "engine/io/SceneFile.h"
#include "support/ResultChecks.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

// The values differ from the defaults, so a field that fails to load shows up. Slime turns off
// only castShadows and Ghost only receiveShadows, which would expose the two flags being swapped.
constexpr const char* kScene = R"({"objects": [
  {"id": 1, "name": "Camera", "components": [{"type": "Camera", "fields": {
    "clearFlags": "Sky", "clearColor": [0.9, 0.8, 0.7, 1], "skyColor": [0.1, 0.2, 0.6, 1],
    "fogColor": [0.8, 0.85, 0.9, 1], "fogStart": 5, "fogEnd": 30}}]},
  {"id": 2, "name": "Sun", "components": [{"type": "Light", "fields": {
    "shadows": true, "shadowStrength": 0.6, "shadowDistance": 25}}]},
  {"id": 3, "name": "Slime", "components": [{"type": "MeshRenderer", "fields": {"castShadows": false,
    "material": {"glossiness": 0.8, "shininess": 64, "rimStrength": 0.5, "rimColor": [1, 0.9, 0.8, 1],
                 "translucency": 0.3}}}]},
  {"id": 4, "name": "Ghost", "components": [{"type": "SkinnedMeshRenderer", "fields": {"receiveShadows": false}}]}
]})";

// Run after both loads, so the saved scene is held to the same values as the hand-written one. A
// failed ASSERT leaves only this function; the calling test carries on.
void ExpectLoaded(World& world) {
  SceneObject* cameraObject = world.Find("Camera");
  SceneObject* sun = world.Find("Sun");
  SceneObject* slime = world.Find("Slime");
  SceneObject* ghost = world.Find("Ghost");
  // The components below are dereferenced without a check of their own, so at least the objects
  // must exist.
  ASSERT_TRUE(cameraObject && sun && slime && ghost);
  const Camera& c = *cameraObject->GetComponent<Camera>();
  EXPECT_EQ(c.clearFlags, CameraClearFlags::Sky);
  // Colours are compared exactly: each channel has to load as the same float as the literal.
  EXPECT_EQ(c.skyColor, Color(0.1f, 0.2f, 0.6f, 1.0f));
  EXPECT_EQ(c.fogColor, Color(0.8f, 0.85f, 0.9f, 1.0f));
  EXPECT_EQ(c.fogStart, 5.0f);
  EXPECT_EQ(c.fogEnd, 30.0f);
  // The scene has no switch for fog, so the fog fields alone must turn it on; a new camera reports
  // it off.
  EXPECT_TRUE(c.fogOn());
  const Light& l = *sun->GetComponent<Light>();
  EXPECT_TRUE(l.shadows);
  EXPECT_FLOAT_EQ(l.shadowStrength, 0.6f);
  EXPECT_EQ(l.shadowDistance, 25.0f);
  const MeshRenderer& r = *slime->GetComponent<MeshRenderer>();
  const Material& m = *r.sharedMaterial();
  EXPECT_FLOAT_EQ(m.glossiness, 0.8f);
  EXPECT_EQ(m.shininess, 64.0f);
  EXPECT_FLOAT_EQ(m.rimStrength, 0.5f);
  EXPECT_EQ(m.rimColor, Color(1.0f, 0.9f, 0.8f, 1.0f));
  EXPECT_FLOAT_EQ(m.translucency, 0.3f);
  EXPECT_FALSE(r.castShadows);
  // Not named in the file for Slime, so it must keep its default of true, as castShadows does for
  // Ghost below.
  EXPECT_TRUE(r.receiveShadows);
  const SkinnedMeshRenderer& s = *ghost->GetComponent<SkinnedMeshRenderer>();
  EXPECT_TRUE(s.castShadows);
  EXPECT_FALSE(s.receiveShadows);
}

TEST(LookFields, LoadSaveAndLoadAgain) {
  test::TestWorld t;
  RegisterEngineCoreComponents(t.world.componentRegistry());
  test::TempAssets assets;
  // Both scenes are listed from the start, although Saved.json is written only after Look has been
  // loaded and saved. Registering the list therefore must not depend on every scene file being
  // there.
  assets.Write("build-list.json", R"({"scenes": [{"index": 0, "name": "Look", "file": "scenes/Look.json"},
                                                 {"index": 1, "name": "Saved", "file": "scenes/Saved.json"}]})");
  assets.Write("scenes/Look.json", kScene);
  ASSERT_TRUE(test::Succeeded(BuildListFile::Register(t.world, assets.loader())));
  EXPECT_TRUE(test::Succeeded(SceneFile::CheckRoundTrip(t.world, kScene, "scenes/Look.json")));
  ASSERT_TRUE(t.world.LoadScene("Look"));
  t.Step();
  ExpectLoaded(t.world);

  // Look has to be the active scene at this point, since the save is taken from whichever scene is
  // active.
  const Result<Json> saved = SceneFile::Save(t.world, t.world.activeScene());
  ASSERT_TRUE(test::Succeeded(saved));
  assets.Write("scenes/Saved.json", SceneFile::ToText(saved.Get()));
  // This load has only the text Save produced to go by. A field that Save left out would come back
  // as its default, such as a shadowDistance of 40 where ExpectLoaded wants 25.
  ASSERT_TRUE(t.world.LoadScene("Saved"));
  t.Step();
  ExpectLoaded(t.world);
}

// A scene file that leaves a field out gets these values, so changing a default also changes the
// look of each scene that relies on it.
TEST(LookFields, DefaultsKeepThePlainLook) {
  const Material m;
  EXPECT_EQ(m.glossiness, 0.0f);
  EXPECT_EQ(m.rimStrength, 0.0f);
  EXPECT_EQ(m.translucency, 0.0f);
  test::TestWorld t;
  const Camera& c = t.Create("Camera").AddComponent<Camera>();
  EXPECT_EQ(c.clearFlags, CameraClearFlags::SolidColor);
  EXPECT_FALSE(c.fogOn());
  const Light& l = t.Create("Sun").AddComponent<Light>();
  EXPECT_FALSE(l.shadows);
  // Checked even though shadows are off: this is the distance a light gets when a file turns
  // shadows on and says nothing more.
  EXPECT_EQ(l.shadowDistance, 40.0f);
  const MeshRenderer& r = t.Create("Box").AddComponent<MeshRenderer>();
  EXPECT_TRUE(r.castShadows);
  EXPECT_TRUE(r.receiveShadows);
}

// A name must match exactly to get its id. Any other name tried here gives Unknown, which still
// counts as lit, so a misspelt "unlit" is shaded like a lit surface; of these cases only Unlit
// itself is not lit.
TEST(LookFields, ShaderNamesGiveTheirIds) {
  const struct {
    const char* name;
    ShaderId id;
    bool lit;
  } cases[] = {{"Standard", ShaderId::Standard, true},
               {"Unlit", ShaderId::Unlit, false},
               {"Metaball", ShaderId::Metaball, true},
               {"unlit", ShaderId::Unknown, true},  // names are case-sensitive
               {"", ShaderId::Unknown, true}};
  for (const auto& c : cases) {
    const Material m(c.name);
    EXPECT_EQ(m.shaderId(), c.id) << c.name;
    EXPECT_EQ(m.lit(), c.lit) << c.name;
  }
}

}  // namespace
}  // namespace sg
