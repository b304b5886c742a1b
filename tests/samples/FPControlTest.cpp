// The first-person walker of the growing dungeon: view angles, the sink, and growing shots.
#include "samples/FPControl.h"

#include "engine/core/Instantiate.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Mathf.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "metaball/cells/MetaballCellCluster.h"
#include "metaball/model/MetaballNode.h"
#include "metaball/model/MetaballRootNode.h"
#include "metaball/model/StaticMetaballSeed.h"
#include "samples/DungeonControl.h"
#include "samples/HitPSControl.h"
#include "samples/SampleRig.h"
#include "support/CaseNames.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace sg {
namespace {

using test::PrintTo;

using test::ExpectNear;

struct FirstFrameCase {
  const char* name;
  Vector3 forward;
  float theta;  ///< expected yaw, radians
};

class FirstFrame : public ::testing::TestWithParam<FirstFrameCase> {};

TEST_P(FirstFrame, KeepsTheCameraDirection) {
  const FirstFrameCase& c = GetParam();
  test::TestWorld t;
  test::Player p = test::MakePlayer(t, Vector3(0.0f), c.forward);
  FPControl& fp = p.body->AddComponent<FPControl>();
  fp.myCamera = p.camera;
  fp.cc = p.cc;
  t.Step();
  ExpectNear(p.camera->transform().forward(), Vec::Normalized(c.forward), 1e-5f);
  EXPECT_NEAR(fp.Theta(), c.theta, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Samples, FirstFrame,
                         ::testing::Values(FirstFrameCase{"PlusZ", {0, 0, 1}, Mathf::PI / 2},
                                           FirstFrameCase{"PlusX", {1, 0, 0}, 0.0f},
                                           FirstFrameCase{"BackLeft", {-0.6f, 0, -0.8f}, -2.2142975f},
                                           FirstFrameCase{"UpAndBack", {0, 0.6f, -0.8f}, -Mathf::PI / 2}),
                         test::CaseName());

/// A walker facing +z whose pointer moves by (dx, dy) pixels each frame from frame 2 on
/// (frame 1 is the set-up frame that reads where the pointer starts).
struct Look {
  test::TestWorld t;
  FPControl* fp;
  Camera* camera;
  std::vector<Vector2> moves;  ///< per frame from frame 2

  explicit Look(std::vector<Vector2> m, float rotSpeed = 1.0f) : moves(std::move(m)) {
    test::Player p = test::MakePlayer(t, Vector3(0.0f), Vec3::forward);
    fp = &p.body->AddComponent<FPControl>();
    fp->myCamera = camera = p.camera;
    fp->cc = p.cc;
    fp->rotSpeed = rotSpeed;
    test::FeedInput(t, [this](InputState& in, int frame) {
      const std::size_t i = static_cast<std::size_t>(frame - 2);
      if (frame >= 2 && i < moves.size()) in.PointerMove(in.pointerPosition() + moves[i]);
    });
    t.Step();
  }
};

struct YawCase {
  const char* name;
  std::vector<float> dx;      ///< pointer motion per frame, pixels (rotSpeed 1: radians)
  std::vector<float> thetas;  ///< yaw after each of those frames
};

class YawWrap : public ::testing::TestWithParam<YawCase> {};

TEST_P(YawWrap, OneCorrectionPerFrame) {
  const YawCase& c = GetParam();
  std::vector<Vector2> moves;
  for (float dx : c.dx) moves.emplace_back(dx, 0.0f);
  Look look(moves);
  for (float expected : c.thetas) {
    look.t.Step();
    EXPECT_NEAR(look.fp->Theta(), expected, 1e-4f) << "frame " << look.t.frame();
  }
}

// From pi/2 (facing +z): moving the pointer left turns the yaw up.
INSTANTIATE_TEST_SUITE_P(
    Samples, YawWrap,
    ::testing::Values(
        // pi/2 + 2 = 3.5708 wraps to -2.7124; -0.7124; then still
        YawCase{"LeftPastPi", {-2.0f, -2.0f, 0.0f}, {-2.7124f, -0.7124f, -0.7124f}},
        // pi/2 - 5 = -3.4292 wraps to 2.8540
        YawCase{"RightPastMinusPi", {5.0f, 0.0f}, {2.8540f, 2.8540f}},
        // pi/2 + 10 = 11.5708 gets one correction (5.2876, outside), the next frame another
        YawCase{"MoreThanATurnInOneFrame", {-10.0f, 0.0f, 0.0f}, {5.2876f, -0.9956f, -0.9956f}}),
    test::CaseName());

TEST(FPControlLook, PointerRightTurnsRightAndPitchStopsAtOneRadian) {
  struct Case {
    Vector2 move;
    float phi;
  };
  // Each step from the previous pitch: up past the limit, back down a little, down past it.
  const Case steps[] = {{{0.0f, 5.0f}, 1.0f}, {{0.0f, -0.5f}, 0.5f}, {{0.0f, -4.0f}, -1.0f}, {{0.1f, 0.3f}, -0.7f}};
  std::vector<Vector2> moves;
  for (const Case& s : steps) moves.push_back(s.move);
  Look look(moves);
  for (const Case& s : steps) {
    look.t.Step();
    EXPECT_NEAR(look.fp->Phi(), s.phi, 1e-5f);
    const Vector3 f = look.camera->transform().forward();
    EXPECT_NEAR(f.y, std::sin(s.phi), 1e-5f);
    EXPECT_GT(Vec::Magnitude(Vector3(f.x, 0.0f, f.z)), 0.5f);  // never over the top
  }
  EXPECT_GT(look.camera->transform().forward().x, 0.0f);  // the last move went right
  // Mouse look holds the pointer while the walker runs and gives it back when it stops.
  EXPECT_TRUE(look.t.world.input().capturePointer);
  look.fp->enabled(false);
  EXPECT_FALSE(look.t.world.input().capturePointer);
}

struct WalkCase {
  const char* name;
  float vertical, horizontal;
  Vector3 perSecond;  ///< horizontal motion expected
};

class Sinking : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Sinking, AtThreeUnitsPerSecondUntilGround) {
  const WalkCase& c = GetParam();
  test::TestWorld t;
  SceneObject& ground = t.Create("Floor");
  ground.transform().position(Vector3(0.0f, -0.5f, 0.0f));
  ground.AddComponent<BoxCollider>().size = Vector3(40.0f, 1.0f, 40.0f);
  test::Player p = test::MakePlayer(t, Vector3(0.0f, 3.0f, 0.0f), Vec3::forward, false);
  FPControl& fp = p.body->AddComponent<FPControl>();
  fp.myCamera = p.camera;
  fp.cc = p.cc;
  test::FeedInput(t, [&](InputState& in, int frame) {
    if (frame != 1) return;
    in.SetAxis("Vertical", c.vertical);
    in.SetAxis("Horizontal", c.horizontal);
  });
  t.Step(30);  // half a second in the air: 1.5 units down
  const Vector3 half = p.body->transform().position();
  EXPECT_NEAR(half.y, 4.0f - 1.5f, 1e-3f);
  EXPECT_FALSE(p.cc->isGrounded());
  ExpectNear(Vector3(half.x, 0.0f, half.z), c.perSecond * 0.5f, 1e-3f);
  t.Step(60);  // the ground is reached after one second
  EXPECT_NEAR(p.body->transform().position().y, 1.0f, 0.01f);
  EXPECT_TRUE(p.cc->isGrounded());
  const Vector3 end = p.body->transform().position();
  ExpectNear(Vector3(end.x, 0.0f, end.z), c.perSecond * 1.5f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Samples, Sinking,
                         ::testing::Values(WalkCase{"Still", 0.0f, 0.0f, {0, 0, 0}},
                                           WalkCase{"Forward", 1.0f, 0.0f, {0, 0, 3}},
                                           WalkCase{"BackAndRight", -1.0f, 0.5f, {1.5f, 0, -3}}),
                         test::CaseName());

/// A growing dungeon 6 units ahead of a player facing +z: a blob of radius 1.5 with a mesh
/// collider, a child box collider in front of it, and a hit effect template far away.
struct GrowingDungeon {
  test::SampleWorld t;
  test::Player player = test::MakePlayer(t, Vector3(0.0f), Vec3::forward);
  FPControl* fp = nullptr;
  DungeonControl* dungeon = nullptr;
  StaticMetaballSeed* seed = nullptr;
  MetaballRootNode* root = nullptr;
  SceneObject* shield = nullptr;   ///< child of the dungeon's object
  SceneObject* stranger = nullptr; ///< a collider of nobody's dungeon
  SceneObject* effect = nullptr;

  GrowingDungeon() {
    fp = &player.body->AddComponent<FPControl>();
    fp->myCamera = player.camera;
    fp->cc = player.cc;

    SceneObject& blob = t.Create("Blob");
    blob.transform().position(Vector3(0.0f, 1.6f, 6.0f));
    seed = &blob.AddComponent<StaticMetaballSeed>();
    seed->meshFilter = &blob.AddComponent<MeshFilter>();
    blob.AddComponent<MeshCollider>();
    SceneObject& bones = t.Create("Bones");
    bones.transform().SetParent(&blob.transform(), false);
    SceneObject& rootObject = t.Create("Root");
    rootObject.transform().SetParent(&blob.transform(), false);
    root = &rootObject.AddComponent<MetaballRootNode>();
    SceneObject& core = t.Create("Core");
    core.transform().SetParent(&rootObject.transform(), false);
    core.AddComponent<MetaballNode>().baseRadius = 2.5f;
    seed->boneRoot = &bones.transform();
    seed->sourceRoot = root;

    effect = &t.Create("Spark");
    effect->transform().position(Vector3(0.0f, -50.0f, 0.0f));
    effect->AddComponent<ParticleSystem>().looping = false;
    dungeon = &blob.AddComponent<DungeonControl>();
    dungeon->metaball = seed;
    dungeon->hitPS.object = effect;

    shield = &t.Create("Shield");
    shield->transform().SetParent(&blob.transform(), false);
    shield->transform().localPosition(Vector3(0.0f, 0.0f, -3.0f));
    shield->AddComponent<BoxCollider>().size = Vector3(1.0f, 1.0f, 0.2f);
    stranger = &t.Create("Stranger");
    stranger->transform().position(Vector3(0.0f, 1.6f, 2.0f));
    stranger->AddComponent<BoxCollider>().size = Vector3(1.0f, 1.0f, 0.2f);
    shield->SetActive(false);
    stranger->SetActive(false);
  }

  /// What the screen-centre ray meets now.
  bool Aim(RaycastHit& hit) const {
    const Camera& c = *player.camera;
    const Vector3 centre(static_cast<float>(c.pixelWidth()) * 0.5f, static_cast<float>(c.pixelHeight()) * 0.5f, 0.0f);
    return Physics::Raycast(c.ScreenPointToRay(centre), hit, Mathf::Infinity, Physics::AllLayers);
  }

  std::vector<MetaballNode*> AddedNodes() {
    std::vector<MetaballNode*> nodes;
    for (const Transform* child : root->transform().children())
      if (MetaballNode* n = child->gameObject().GetComponent<MetaballNode>(); n && child->gameObject().name != "Core")
        nodes.push_back(n);
    return nodes;
  }
  std::vector<SceneObject*> Effects() {
    std::vector<SceneObject*> copies;
    for (const auto& o : t.world.activeScene().objects())
      if (o->name == "Spark" && o.get() != effect && o->IsAlive()) copies.push_back(o.get());
    return copies;
  }
};

struct ShotCase {
  const char* name;
  bool shieldOn, strangerOn;
  Vector3 forward;
  const char* hits;  ///< the collider the shot meets; null for none
  int nodes;         ///< nodes the shot adds
};

class GrowingShot : public ::testing::TestWithParam<ShotCase> {};

TEST_P(GrowingShot, AddsOneNodeOfRadiusTwoAndOneEffectWhereItLands) {
  const ShotCase& c = GetParam();
  GrowingDungeon d;
  d.shield->SetActive(c.shieldOn);
  d.stranger->SetActive(c.strangerOn);
  d.player.camera->transform().rotation(Rot::LookRotation(c.forward));
  test::FeedInput(d.t, [](InputState& in, int frame) { test::TapKey(in, frame, 2, KeyCode::Space); });
  d.t.Step();
  const MeshPtr before = d.seed->Mesh();
  ASSERT_TRUE(before && before->vertexCount() > 0);
  RaycastHit aim;
  ASSERT_EQ(d.Aim(aim), c.hits != nullptr);
  if (c.hits != nullptr) {
    EXPECT_EQ(aim.collider->gameObject().name, c.hits);
  }
  EXPECT_EQ(d.seed->gameObject().GetComponent<MeshCollider>()->sharedMesh(), before);
  d.t.Step();

  const std::vector<MetaballNode*> nodes = d.AddedNodes();
  ASSERT_EQ(static_cast<int>(nodes.size()), c.nodes);
  ASSERT_EQ(static_cast<int>(d.Effects().size()), c.nodes);
  if (c.nodes == 0) {
    EXPECT_EQ(d.seed->Mesh(), before);
    return;
  }
  const Vector3 hit = aim.point;
  EXPECT_EQ(nodes[0]->gameObject().name, "MetaballNode");
  EXPECT_EQ(nodes[0]->baseRadius, 2.0f);
  ExpectNear(nodes[0]->transform().position(), hit, 2e-3f);
  EXPECT_EQ(nodes[0]->transform().localScale(), Vec3::one);
  ExpectNear(d.Effects()[0]->transform().position(), hit, 2e-3f);
  // The blob was rebuilt with the new node and the collider took the new mesh.
  EXPECT_NE(d.seed->Mesh(), before);
  EXPECT_EQ(d.seed->CellCluster()->CellCount(), 2);
  EXPECT_EQ(d.seed->gameObject().GetComponent<MeshCollider>()->sharedMesh(), d.seed->Mesh());
}

INSTANTIATE_TEST_SUITE_P(
    Samples, GrowingShot,
    ::testing::Values(ShotCase{"BlobItself", false, false, {0, 0, 1}, "Blob", 1},
                      ShotCase{"ChildColliderFindsTheDungeon", true, false, {0, 0, 1}, "Shield", 1},
                      ShotCase{"ColliderOfNoDungeon", false, true, {0, 0, 1}, "Stranger", 0},
                      ShotCase{"Miss", false, false, {0, 0, -1}, nullptr, 0}),
    test::CaseName());

TEST(GrowingDungeon, EveryShotGrowsOnce) {
  GrowingDungeon d;
  test::FeedInput(d.t, [](InputState& in, int frame) {
    test::TapKey(in, frame, 2, KeyCode::Space);
    test::TapKey(in, frame, 4, KeyCode::Space);
  });
  d.t.Step(4);
  EXPECT_EQ(d.AddedNodes().size(), 2u);
  EXPECT_EQ(d.Effects().size(), 2u);
  // The second node lands on the surface the first one pushed out towards the player.
  EXPECT_LT(d.AddedNodes()[1]->transform().position().z, d.AddedNodes()[0]->transform().position().z - 0.5f);
}

TEST(HitPSControl, RemovesItsObjectWhenTheEffectIsOver) {
  test::TestWorld t(0.1f);
  SceneObject& effect = t.Create("Spark");
  ParticleSystem& ps = effect.AddComponent<ParticleSystem>();
  ps.duration = 0.45f;
  ps.looping = false;
  effect.AddComponent<HitPSControl>();
  SceneObject& plain = t.Create("Plain");  // no particle system: stays
  plain.AddComponent<HitPSControl>();
  const Ref<SceneObject> ref(&effect);
  t.Step(5);  // set up in frame 1 (0.1 s): due at 0.55 s
  EXPECT_TRUE(ref);
  t.Step();
  EXPECT_FALSE(ref);
  EXPECT_TRUE(plain.IsAlive());
}

}  // namespace
}  // namespace sg
