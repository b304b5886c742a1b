// Metaball components in scene files: a sculpted surface comes back from its saved history,
// and the sample sculpt scene loads and builds.
#include "engine/core/CoreComponents.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/BuildListFile.h"
#include "engine/io/SceneFile.h"
#include "metaball/model/IMBrushSphere.h"
#include "metaball/model/IncrementalModeling.h"
#include "metaball/model/MetaballComponents.h"
#include "metaball/model/StaticMetaballSeed.h"
#include "support/ResultChecks.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sg {
namespace {

// Checks that metaball components survive a trip through scene files. The first test sculpts in
// one world, saves it as text, then loads that text into a second world and compares the two power
// maps. The second loads the sample scene from the source tree and checks that both of its
// metaball objects built a mesh. In both, the component types are registered first, then the build
// list, because scenes are loaded by the name listed there.
void RegisterAll(World& world) {
  RegisterEngineCoreComponents(world.componentRegistry());
  RegisterMetaballComponents(world.componentRegistry());
}

// Gives null both when the object is absent and when it lacks the component, so one null check in
// a test covers either failure.
template <class T>
T* FindComponent(World& world, const std::string& object) {
  SceneObject* o = world.Find(object);
  return o ? o->GetComponent<T>() : nullptr;
}

TEST(SculptScene, SavedSurfaceComesBackByReplay) {
  // Declared outside the block so that the written files outlast the first world and the second
  // can read them.
  test::TempAssets assets;
  std::vector<float> sculpted;
  int vertices = 0;
  {
    test::TestWorld t;
    RegisterAll(t.world);
    SceneObject& o = t.Create("Surface");
    o.transform().position(Vector3(1, 0, 0));
    IncrementalModeling& m = o.AddComponent<IncrementalModeling>();
    m.meshFilter = &o.AddComponent<MeshFilter>();
    m.fixedBounds = Bounds(Vector3(0.0f), Vector3(4.0f));
    SceneObject& brush = t.Create("Brush");
    brush.transform().SetParent(&o.transform());
    IMBrushSphere& sphere = brush.AddComponent<IMBrushSphere>();
    sphere.Draw();
    // The second stroke differs from the first in place, scale and mode, so a history that kept
    // only the brush's latest state would replay to a different map.
    brush.transform().localPosition(Vector3(0.7f, 0.3f, 0.1f));
    brush.transform().localScale(Vector3(0.5f, 1.0f, 0.8f));
    sphere.bSubtract = true;
    sphere.Draw();
    m.Rebuild();  // the map as a replay of the history makes it
    // Copied out because the component goes away with its world at the end of the block.
    sculpted.assign(m.PowerMap().begin(), m.PowerMap().end());
    vertices = m.Mesh()->vertexCount();
    ASSERT_GT(vertices, 0);

    const Result<Json> saved = SceneFile::Save(t.world, t.world.activeScene());
    ASSERT_TRUE(test::Succeeded(saved));
    assets.Write("scenes/Saved.json", SceneFile::ToText(saved.Get()));
    assets.Write("build-list.json", R"({"scenes": [{"index": 0, "name": "Saved", "file": "scenes/Saved.json"}]})");
  }
  test::TestWorld t;
  RegisterAll(t.world);
  ASSERT_TRUE(test::Succeeded(BuildListFile::Register(t.world, assets.loader())));
  ASSERT_TRUE(t.world.LoadScene("Saved"));
  t.Step();
  IncrementalModeling* m = FindComponent<IncrementalModeling>(t.world, "Surface");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->BrushHistory().size(), 2u);
  // Loading brings back the strokes but not an up-to-date map; the replay happens in CreateMesh
  // below.
  EXPECT_TRUE(m->MapsDirty());
  m->CreateMesh();
  ASSERT_EQ(m->PowerMap().size(), sculpted.size());
  // Compares bit for bit, with no tolerance. The size check above keeps the read within both
  // arrays.
  EXPECT_EQ(std::memcmp(m->PowerMap().data(), sculpted.data(), sculpted.size() * sizeof(float)), 0);
  EXPECT_EQ(m->Mesh()->vertexCount(), vertices);
}

TEST(SculptScene, SampleSceneLoadsAndBuilds) {
  test::TestWorld t;
  RegisterAll(t.world);
  // Built from the source directory macro, so the test does not depend on the working directory.
  const AssetLoader assets(std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets");
  const Result<std::string> text = assets.ReadText("scenes/Sculpt.json");
  ASSERT_TRUE(test::Succeeded(text));
  EXPECT_TRUE(test::Succeeded(SceneFile::CheckRoundTrip(t.world, text.Get(), "scenes/Sculpt.json")));
  ASSERT_TRUE(test::Succeeded(BuildListFile::Register(t.world, assets)));
  ASSERT_TRUE(t.world.LoadScene("Sculpt"));
  t.Step(2);
  const IncrementalModeling* surface = FindComponent<IncrementalModeling>(t.world, "Sculpted Surface");
  const StaticMetaballSeed* blob = FindComponent<StaticMetaballSeed>(t.world, "Blob");
  ASSERT_NE(surface, nullptr);
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(surface->BrushHistory().size(), 3u);
  ASSERT_TRUE(surface->Mesh());
  // A lower bound rather than an exact count, so small changes in meshing do not break the test.
  EXPECT_GT(surface->Mesh()->vertexCount(), 1000);
  EXPECT_TRUE(blob->ErrorMsg().empty());
  ASSERT_TRUE(blob->Mesh());
  EXPECT_GT(blob->Mesh()->vertexCount(), 1000);
  EXPECT_EQ(blob->BoneNodes().size(), 3u);
}

}  // namespace
}  // namespace sg
