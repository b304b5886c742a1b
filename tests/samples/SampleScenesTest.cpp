// Sample scenes of the build list, run in-process: in Tentacles the camera follows the big
// tentacle and a saved copy of the running scene comes back swinging; in SculptedDungeon
// undoing stops at the authored rooms and a walker that falls out is put back.
#include "SampleRig.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "engine/io/BuildListFile.h"
#include "engine/io/SceneFile.h"
#include "engine/math/Mathf.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "metaball/cells/MetaballCellObject.h"
#include "metaball/model/IncrementalModeling.h"
#include "metaball/model/SkinnedMetaballSeed.h"
#include "support/ResultChecks.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace sg {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets";

/// The live bones below a seed's bone root, parents before children.
std::vector<SceneObject*> Bones(const SkinnedMetaballSeed& seed) {
  std::vector<SceneObject*> out;
  std::vector<const Transform*> open{seed.boneRoot.get()};
  while (!open.empty()) {
    const Transform* t = open.back();
    open.pop_back();
    for (const Transform* child : t->children()) {
      if (!child->gameObject().IsAlive()) continue;
      if (child->gameObject().GetComponent<MetaballCellObject>() != nullptr) out.push_back(&child->gameObject());
      open.push_back(child);
    }
  }
  return out;
}

/// Loads a scene of the folder's build list into a fresh sample world.
void Open(test::SampleWorld& t, const AssetLoader& assets, const char* scene) {
  Screen::SetSize(540, 960);
  ASSERT_TRUE(test::Succeeded(BuildListFile::Register(t.world, assets)));
  ASSERT_TRUE(t.world.LoadScene(scene));
  t.Step();
}

SkinnedMetaballSeed& BigSeed(World& w) { return *w.Find("Tentacle")->GetComponent<SkinnedMetaballSeed>(); }

TEST(TentacleScene, TheCameraFollowsTheSwingingTentacle) {
  test::SampleWorld t;
  Open(t, AssetLoader(kAssets), "Tentacles");
  const SceneObject& camera = Camera::main()->gameObject();
  const SceneObject& target = *t.world.Find("Tentacle");
  const Vector3 offset = camera.transform().position() - target.transform().position();
  const Vector3 cameraStart = camera.transform().position();
  float cameraTravel = 0.0f;
  for (int frame = 0; frame < 120; ++frame) {
    t.Step();
    cameraTravel = std::max(cameraTravel, Vec::Distance(camera.transform().position(), cameraStart));
    // The offset is restored every physics step; the target moves on in the frame after it.
    ASSERT_LT(Vec::Distance(camera.transform().position() - target.transform().position(), offset), 0.05f);
  }
  EXPECT_GT(cameraTravel, 0.5f) << "the camera's target does not move";
}

TEST(TentacleScene, SavedWhileRunningComesBackSwinging) {
  test::TempAssets saved;
  {
    test::SampleWorld t;
    Open(t, AssetLoader(kAssets), "Tentacles");
    t.Step(30);
    const Result<Json> document = SceneFile::Save(t.world, t.world.activeScene());
    ASSERT_TRUE(test::Succeeded(document));
    // The bones are the seed's to make: the file holds none of them.
    for (const Json& object : document.Get()["objects"])
      EXPECT_EQ(object["name"].get<std::string>().find("_Bone"), std::string::npos) << object.dump();
    saved.Write("Saved.json", SceneFile::ToText(document.Get()));
  }
  std::filesystem::copy(kAssets / "templates", saved.root / "templates");
  saved.Write("build-list.json", R"({"scenes": [{"index": 0, "name": "Saved", "file": "Saved.json"}]})");

  test::SampleWorld t;
  Open(t, saved.loader(), "Saved");
  SkinnedMetaballSeed& seed = BigSeed(t.world);
  const std::vector<SceneObject*> bones = Bones(seed);
  ASSERT_EQ(bones.size(), 9u);  // the root cell and eight links, once
  for (const SceneObject* bone : bones) EXPECT_NE(bone->GetComponent<Rigidbody>(), nullptr) << bone->name;
  SceneObject& tip = *bones.back();
  const Vector3 start = tip.transform().position();
  float moved = 0.0f;
  for (int frame = 0; frame < 60; ++frame) {
    t.Step();
    moved = std::max(moved, Vec::Distance(tip.transform().position(), start));
  }
  EXPECT_GT(moved, 0.2f) << "the tip bone never moves";
}

TEST(SculptedDungeonScene, UndoStopsAtTheAuthoredRoomsAndAFallenWalkerComesBack) {
  test::SampleWorld t;
  Open(t, AssetLoader(kAssets), "SculptedDungeon");
  SceneObject& player = *t.world.Find("Player");
  const Vector3 start = player.transform().position();
  const IncrementalModeling& surface = *t.world.Find("Dungeon")->GetComponent<IncrementalModeling>();
  const std::size_t authored = surface.BrushHistory().size();
  ASSERT_GT(authored, 0u);
  const int vertices = surface.Mesh()->vertexCount();
  // One shot, then eight presses of Z: the shot is taken back, the rooms stay.
  test::FeedInput(t, [](InputState& s, int frame) {
    test::TapKey(s, frame, 3, KeyCode::Space);
    for (int k = 0; k < 8; ++k) test::TapKey(s, frame, 8 + 3 * k, KeyCode::Z);
  });
  t.Step(4);
  ASSERT_EQ(surface.BrushHistory().size(), authored + 1);
  t.Step(40);
  EXPECT_EQ(surface.BrushHistory().size(), authored);
  EXPECT_EQ(surface.Mesh()->vertexCount(), vertices);

  // A walker below the world is put back where it started.
  player.transform().position(Vector3(start.x, -60.0f, start.z));
  t.Step();
  EXPECT_LT(Vec::Distance(player.transform().position(), start), 0.2f);
}

TEST(SculptedDungeonScene, TheTunnelGunBoresDeepIntoTheWallAhead) {
  test::SampleWorld t;
  Open(t, AssetLoader(kAssets), "SculptedDungeon");
  const Camera& eye = *Camera::main();
  auto wallDistance = [&] {
    RaycastHit hit;
    const Ray ray = eye.ScreenPointToRay(Vector3(Screen::width() * 0.5f, Screen::height() * 0.5f, 0.0f));
    return Physics::Raycast(ray, hit, 100.0f) ? hit.distance : 100.0f;
  };
  t.Step(10);
  const float before = wallDistance();
  test::FeedInput(t, [](InputState& s, int frame) {
    test::TapKey(s, frame, 13, KeyCode::LeftShift);  // the tunnel gun (frames count from the load)
    test::TapKey(s, frame, 16, KeyCode::Space);
  });
  const IncrementalModeling& surface = *t.world.Find("Dungeon")->GetComponent<IncrementalModeling>();
  const std::size_t strokes = surface.BrushHistory().size();
  t.Step(8);
  ASSERT_EQ(surface.BrushHistory().size(), strokes + 1);
  EXPECT_GT(wallDistance(), before + 3.0f) << "a dent of " << wallDistance() - before;
}

TEST(TentacleScene, TheTipsStayAboveTheFloorAndTheHingesWithinTheirLimits) {
  test::SampleWorld t;
  Open(t, AssetLoader(kAssets), "Tentacles");
  float worstBend = 0.0f, lowest = 1e9f;
  for (int frame = 0; frame < 600; ++frame) {
    t.Step();
    for (const char* name : {"Tentacle", "Small Tentacle"})
      for (SceneObject* bone : Bones(*t.world.Find(name)->GetComponent<SkinnedMetaballSeed>())) {
        lowest = std::min(lowest, bone->transform().position().y);
        if (const HingeJoint* hinge = bone->GetComponent<HingeJoint>())
          worstBend = std::max(worstBend, std::abs(hinge->angle()));
      }
  }
  // The bones' colliders (radius 0.15) rest on the floor's, whose top is at 0.
  EXPECT_GT(lowest, 0.1f);
  // The chains whip; the stops still hold them (once up to 180 degrees, later 43).
  EXPECT_LE(worstBend, 30.5f) << "degrees";
}

}  // namespace
}  // namespace sg
