// The sculptor of the brush dungeon: weapon cycling, brush shots that change surface and
// collider, undo and redo keys, and an empty weapon list.
#include "samples/FPControl2.h"

#include "engine/animation/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Mathf.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "metaball/model/IMBrushBox.h"
#include "metaball/model/IMBrushSphere.h"
#include "metaball/model/IncrementalModeling.h"
#include "samples/DungeonControl2.h"
#include "samples/SampleRig.h"
#include "samples/SculptHistoryKeys.h"
#include "samples/SphereGun.h"
#include "samples/TunnelGun.h"
#include "support/CaseNames.h"
#include "support/VectorChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

using test::PrintTo;

using test::ExpectNear;

/// A player facing +z at a sculpted wall (a box stroke from z = 4 to 7, 5 units wide and
/// high, around eye height) with a mesh collider, a sphere gun whose brush adds a ball of
/// radius 0.8, and a tunnel gun whose box brush carves 5 units ahead of its body.
struct SculptedWall {
  test::SampleWorld t;
  test::Player player = test::MakePlayer(t, Vector3(0.0f), Vec3::forward);
  FPControl2* fp = nullptr;
  IncrementalModeling* surface = nullptr;
  MeshCollider* collider = nullptr;
  SphereGun* sphereGun = nullptr;
  TunnelGun* tunnelGun = nullptr;
  SceneObject* hitEffect = nullptr;
  SceneObject* muzzleEffect = nullptr;

  explicit SculptedWall(bool armed = true) {
    SceneObject& wall = t.Create("Wall");
    surface = &wall.AddComponent<IncrementalModeling>();
    surface->meshFilter = &wall.AddComponent<MeshFilter>();
    surface->fixedBounds = Bounds(Vector3(0.0f, 1.6f, 5.0f), Vector3(6.0f, 6.0f, 6.0f));
    collider = &wall.AddComponent<MeshCollider>();
    SceneObject& stroke = t.Create("Stroke");
    stroke.transform().position(Vector3(0.0f, 1.6f, 5.5f));
    surface->AddBox(stroke.transform(), Vector3(2.5f, 2.5f, 1.5f), 1.0f, 0.3f);
    DungeonControl2& dungeon = wall.AddComponent<DungeonControl2>();
    dungeon.metaball = surface;

    hitEffect = &MakeEffect("Hit");
    muzzleEffect = &MakeEffect("Muzzle");
    SceneObject& ball = Holder(wall, "Ball");
    IMBrushSphere& ballBrush = ball.AddComponent<IMBrushSphere>();
    ballBrush.radius = 0.8f;
    sphereGun = MakeWeapon<SphereGun>("Sphere Gun", ball, ballBrush);
    sphereGun->hitPS.object = hitEffect;

    SceneObject& bore = Holder(wall, "Bore");
    SceneObject& boreShape = Holder(bore, "Bore Shape");
    boreShape.transform().localPosition(Vector3(0.0f, 0.0f, 2.5f));
    IMBrushBox& boreBrush = boreShape.AddComponent<IMBrushBox>();
    boreBrush.extents = Vector3(0.4f, 0.4f, 2.5f);
    boreBrush.bSubtract = true;
    tunnelGun = MakeWeapon<TunnelGun>("Tunnel Gun", bore, boreBrush);
    tunnelGun->hitPS.object = hitEffect;
    tunnelGun->shootPS.object = muzzleEffect;

    fp = &player.body->AddComponent<FPControl2>();
    fp->myCamera = player.camera;
    fp->cc = player.cc;
    if (armed) fp->weapons = {sphereGun, tunnelGun};
  }

  SceneObject& Holder(SceneObject& parent, const std::string& name) {
    SceneObject& o = t.Create(name);
    o.transform().SetParent(&parent.transform(), false);
    return o;
  }
  SceneObject& MakeEffect(const std::string& name) {
    SceneObject& o = t.Create(name);
    o.transform().position(Vector3(0.0f, -50.0f, 0.0f));
    o.AddComponent<ParticleSystem>().looping = false;
    return o;
  }
  template <class Gun>
  Gun* MakeWeapon(const std::string& name, SceneObject& body, IMBrush& brush) {
    SceneObject& o = t.Create(name);
    Gun& gun = o.AddComponent<Gun>();
    gun.weaponBody = &body;
    gun.brush = &brush;
    gun.animator = &o.AddComponent<Animator>();
    return &gun;
  }
  bool Aim(RaycastHit& hit) const {
    const Camera& c = *player.camera;
    const Vector3 centre(static_cast<float>(c.pixelWidth()) * 0.5f, static_cast<float>(c.pixelHeight()) * 0.5f, 0.0f);
    return Physics::Raycast(c.ScreenPointToRay(centre), hit, Mathf::Infinity, Physics::AllLayers);
  }
  int CopiesOf(const SceneObject& original) {
    int n = 0;
    for (const auto& o : t.world.activeScene().objects())
      if (o->name == original.name && o.get() != &original && o->IsAlive()) ++n;
    return n;
  }
};

struct BrushShotCase {
  const char* name;
  bool tunnel;        ///< fire the tunnel gun (one Shift) instead of the sphere gun
  float secondHitZ;   ///< where the next ray meets the edited wall, roughly
};

class BrushShot : public ::testing::TestWithParam<BrushShotCase> {};

TEST_P(BrushShot, ChangesTheSurfaceAndTheColliderTheNextRayMeets) {
  const BrushShotCase& c = GetParam();
  SculptedWall w;
  test::FeedInput(w.t, [&](InputState& in, int frame) {
    if (c.tunnel) test::TapKey(in, frame, 2, KeyCode::LeftShift);
    test::TapKey(in, frame, 4, KeyCode::Space);
  });
  w.t.Step(3);
  const MeshPtr before = w.surface->Mesh();
  ASSERT_TRUE(before && before->vertexCount() > 0);
  EXPECT_EQ(w.collider->sharedMesh(), before);
  RaycastHit first;
  ASSERT_TRUE(w.Aim(first));
  EXPECT_NEAR(first.point.z, 4.0f, 0.3f);
  const std::size_t strokes = w.surface->BrushHistory().size();

  w.t.Step();
  EXPECT_EQ(w.surface->BrushHistory().size(), strokes + 1);
  EXPECT_NE(w.surface->Mesh(), before);
  EXPECT_EQ(w.collider->sharedMesh(), w.surface->Mesh());
  RaycastHit second;
  ASSERT_TRUE(w.Aim(second));
  EXPECT_NEAR(second.point.z, c.secondHitZ, 0.3f);

  // The brush body was placed as the gun places it; the hit effect landed at the hit.
  const Vector3 eye = w.player.camera->transform().position();
  if (c.tunnel) {
    const Transform& body = w.tunnelGun->weaponBody->transform();
    ExpectNear(body.position(), eye, 1e-4f);
    ExpectNear(body.forward(), Vec::Normalized(first.point - eye), 1e-4f);
    EXPECT_EQ(w.CopiesOf(*w.muzzleEffect), 1);
  } else {
    ExpectNear(w.sphereGun->weaponBody->transform().position(), first.point, 1e-4f);
    EXPECT_EQ(w.CopiesOf(*w.muzzleEffect), 0);
  }
  EXPECT_EQ(w.CopiesOf(*w.hitEffect), 1);
}

// The ball stands 0.8 out of the wall; the bore reaches 5 units from the eye, 1 into the wall.
INSTANTIATE_TEST_SUITE_P(Samples, BrushShot,
                         ::testing::Values(BrushShotCase{"SphereGunAdds", false, 3.2f},
                                           BrushShotCase{"TunnelGunCarves", true, 5.0f}),
                         test::CaseName());

struct CycleCase {
  const char* name;
  int weaponCount;
  std::vector<int> equipped;  ///< after set-up, then after each Shift
};

class WeaponCycle : public ::testing::TestWithParam<CycleCase> {};

TEST_P(WeaponCycle, ShiftEquipsTheNextAndOnlyItHoldsEquip) {
  const CycleCase& c = GetParam();
  SculptedWall w(false);
  std::vector<Weapon*> weapons;
  for (int i = 0; i < c.weaponCount; ++i) {
    weapons.push_back(w.MakeWeapon<SphereGun>("Gun " + std::to_string(i), w.t.Create(), *w.sphereGun->brush));
    w.fp->weapons.push_back(weapons.back());
  }
  // Either Shift key, every other frame from frame 2.
  test::FeedInput(w.t, [](InputState& in, int frame) {
    test::TapKey(in, frame, 2, KeyCode::LeftShift);
    test::TapKey(in, frame, 4, KeyCode::RightShift);
    test::TapKey(in, frame, 6, KeyCode::LeftShift);
    test::TapKey(in, frame, 8, KeyCode::LeftShift);
  });
  w.t.Step();
  for (std::size_t press = 0; press < c.equipped.size(); ++press) {
    if (press > 0) w.t.Step(2);
    const int current = c.equipped[press];
    EXPECT_EQ(w.fp->CurrentWeaponIdx(), current) << "after press " << press;
    EXPECT_EQ(w.fp->CurrentWeapon(), weapons[static_cast<std::size_t>(current)]);
    // A lone weapon is removed and equipped again: the flag ends true only when it is
    // cleared on the old weapon before it is set on the new one.
    for (int i = 0; i < c.weaponCount; ++i)
      EXPECT_EQ(weapons[static_cast<std::size_t>(i)]->animator->GetBool("EQUIP"), i == current) << "weapon " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, WeaponCycle,
                         ::testing::Values(CycleCase{"Three", 3, {0, 1, 2, 0, 1}},
                                           CycleCase{"One", 1, {0, 0, 0, 0, 0}}),
                         test::CaseName());

TEST(FPControl2, EmptyWeaponListEquipsAndFiresNothing) {
  SculptedWall w(false);
  test::FeedInput(w.t, [](InputState& in, int frame) {
    test::TapKey(in, frame, 2, KeyCode::LeftShift);
    test::TapKey(in, frame, 4, KeyCode::Space);
  });
  w.t.Step(5);
  EXPECT_EQ(w.fp->CurrentWeaponIdx(), -1);
  EXPECT_EQ(w.fp->CurrentWeapon(), nullptr);
  EXPECT_EQ(w.surface->BrushHistory().size(), 1u);
  EXPECT_EQ(w.CopiesOf(*w.hitEffect), 0);
  EXPECT_FALSE(w.sphereGun->animator->GetBool("EQUIP"));
}

TEST(SculptHistoryKeys, UndoAndRedoTakeTheCollider) {
  SculptedWall w;
  w.player.body->AddComponent<SculptHistoryKeys>().surface = w.surface;
  test::FeedInput(w.t, [](InputState& in, int frame) {
    test::TapKey(in, frame, 2, KeyCode::Space);
    test::TapKey(in, frame, 4, KeyCode::Z);
    test::TapKey(in, frame, 6, KeyCode::Y);
  });
  struct Expect {
    int frames;
    std::size_t strokes;
    float hitZ;
  };
  for (const Expect& e : {Expect{2, 2, 3.2f}, Expect{2, 1, 4.0f}, Expect{2, 2, 3.2f}}) {
    w.t.Step(e.frames);
    EXPECT_EQ(w.surface->BrushHistory().size(), e.strokes);
    EXPECT_EQ(w.collider->sharedMesh(), w.surface->Mesh());
    RaycastHit hit;
    ASSERT_TRUE(w.Aim(hit));
    EXPECT_NEAR(hit.point.z, e.hitZ, 0.3f) << "frame " << w.t.frame();
  }
}

}  // namespace
}  // namespace sg
