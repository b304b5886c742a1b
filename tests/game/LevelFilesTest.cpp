// The project's level files, gate by gate: the scene invariants hold, each frame is cut as
// its GateShape says, the slime's sensors clear the frame by the margin at the gate's target
// shape, and a slime at rest meets the frame of every gate that asks for another shape.
#include "engine/core/Transform.h"
#include "engine/graphics/Joystick.h"
#include "engine/physics/BoxCollider.h"
#include "game/CollisionReceiver.h"
#include "game/GateShape.h"
#include "game/ProjectLevels.h"
#include "game/SlimeFigure.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace sg {
namespace {

float WrapDegrees(float d) { return std::fmod(std::fmod(d, 360.0f) + 360.0f, 360.0f); }

class LevelFiles : public test::ProjectLevels, public ::testing::WithParamInterface<const char*> {};

TEST_P(LevelFiles, GatesFramesGhostsAndEffectsAgreeWithTheirShapes) {
  Open(GetParam());
  GameController& gc = *controller();
  EXPECT_TRUE(test::Succeeded(gc.CheckScene()));
  const Transform& slime = *gc.slime;
  ASSERT_GE(gc.gateList.size(), 8u);
  ASSERT_LE(gc.gateList.size(), 12u);

  // The visible body is the figure the openings are cut for: the side sensors reach its
  // sides at rest, the end sensors its top and bottom.
  const Transform* body = slime.Find("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_NEAR(body->localScale().x, 2.0f * SlimeFigure::kBodyHalfWidth, 1e-4f);
  EXPECT_NEAR(body->localScale().y, 2.0f * SlimeFigure::kBodyHalfHeight, 1e-4f);
  EXPECT_NEAR(body->localPosition().y, SlimeFigure::kBodyCenterY, 1e-4f);
  const auto rest = SlimeFigure::Sensors(SlimeFigure::PoseAt(0.0f, 0.0f));
  EXPECT_NEAR(rest[3].center.x + rest[3].half.x, SlimeFigure::kBodyHalfWidth, 1e-4f);
  EXPECT_NEAR(rest[0].center.y + rest[0].half.y - SlimeFigure::kBodyCenterY, SlimeFigure::kBodyHalfHeight, 1e-4f);
  // The sensor objects are where and as large as the figure says (openings are judged on it).
  const std::pair<const CollisionReceiver*, SlimeFigure::Box2> sensors[] = {{gc.colliderT.get(), rest[0]},
                                                                            {gc.colliderB.get(), rest[1]},
                                                                            {gc.colliderL.get(), rest[2]},
                                                                            {gc.colliderR.get(), rest[3]}};
  for (const auto& [sensor, box] : sensors) {
    SCOPED_TRACE(sensor->gameObject().name);
    EXPECT_NEAR(sensor->transform().localPosition().x, box.center.x, 1e-5f);
    EXPECT_NEAR(sensor->transform().localPosition().y, box.center.y, 1e-5f);
    EXPECT_EQ(sensor->transform().localPosition().z, 0.0f);
    const auto* collider = sensor->gameObject().GetComponent<BoxCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->isTrigger);
    EXPECT_NEAR(collider->size.x, 2.0f * box.half.x, 1e-5f);
    EXPECT_NEAR(collider->size.y, 2.0f * box.half.y, 1e-5f);
  }

  float lastZ = slime.position().z;
  for (size_t i = 0; i < gc.gateList.size(); ++i) {
    SCOPED_TRACE("gate " + std::to_string(i + 1));
    const SceneObject& gate = *gc.gateList[i];
    EXPECT_EQ(gate.name, "Gate " + std::to_string(i + 1));
    const GateShape* shape = gate.GetComponent<GateShape>();
    ASSERT_NE(shape, nullptr);
    // The gate stands on the slime's track line, further along than the one before.
    const Vector3 g = gate.transform().position();
    EXPECT_FLOAT_EQ(g.x, slime.position().x);
    EXPECT_FLOAT_EQ(g.y, slime.position().y);
    EXPECT_GT(g.z, lastZ + 9.0f) << "room for the recoil behind every gate";
    lastZ = g.z;

    // The frame: turned with the opening and cut as the shape says.
    const Transform* frame = gate.transform().Find("Frame");
    ASSERT_NE(frame, nullptr);
    const GateShape::Opening o = shape->opening();
    EXPECT_NEAR(frame->localPosition().x, o.center.x, 1e-3f);
    EXPECT_NEAR(frame->localPosition().y, o.center.y, 1e-3f);
    EXPECT_NEAR(frame->localPosition().z, -GateShape::kFrameSetback, 1e-4f);
    EXPECT_NEAR(std::abs(std::remainder(frame->localEulerAngles().z - WrapDegrees(o.rotationZ), 360.0f)), 0.0f, 1e-2f);
    const auto colliders = frame->gameObject().GetComponents<BoxCollider>();
    const auto boxes = shape->frame();
    ASSERT_EQ(colliders.size(), boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
      EXPECT_TRUE(colliders[k]->isTrigger);
      EXPECT_NEAR(colliders[k]->center.x, boxes[k].center.x, 1e-3f);
      EXPECT_NEAR(colliders[k]->center.y, boxes[k].center.y, 1e-3f);
      EXPECT_NEAR(colliders[k]->size.x, boxes[k].size.x, 1e-3f);
      EXPECT_NEAR(colliders[k]->size.y, boxes[k].size.y, 1e-3f);
      EXPECT_NEAR(colliders[k]->size.z, GateShape::kFrameDepth, 1e-4f);
    }
    // The frame lies wholly before the gate's z, beyond the sensors' half depth.
    const float sensorHalfDepth = 0.5f * gc.colliderT->gameObject().GetComponent<BoxCollider>()->size.z;
    EXPECT_LT(-GateShape::kFrameSetback + 0.5f * GateShape::kFrameDepth, -sensorHalfDepth);

    // The ghost stands in the opening's plane; the pass effect waits hidden at the opening.
    const SceneObject& ghost = *gc.goastList[i];
    EXPECT_EQ(ghost.activeSelf(), i == 0);
    EXPECT_NEAR(ghost.transform().position().z, g.z - GateShape::kFrameSetback, 1e-4f);
    EXPECT_EQ(ghost.transform().Find("Body")->localScale(), body->localScale());
    const SceneObject& effect = *gc.effectList[i];
    EXPECT_FALSE(effect.activeSelf());
    EXPECT_NEAR(effect.transform().position().x, g.x + o.center.x, 1e-3f);
    EXPECT_NEAR(effect.transform().position().y, g.y + o.center.y, 1e-3f);
  }
}

// Every opening tells the shapes apart: it admits its own shape (and a slightly short or
// slightly turned drag), and refuses the rest shape, every other shape the level asks for, and
// every deflection kTellApart or more below its own in its direction.
TEST_P(LevelFiles, EveryOpeningTellsTheLevelsShapesApart) {
  Open(GetParam());
  const GameController& gc = *controller();
  std::vector<std::pair<float, float>> shapes;  // (v, a) of every gate
  for (const auto& gate : gc.gateList) {
    const GateShape& s = *gate->GetComponent<GateShape>();
    shapes.emplace_back(s.deformation, s.angle);
  }
  for (size_t i = 0; i < gc.gateList.size(); ++i) {
    const GateShape& s = *gc.gateList[i]->GetComponent<GateShape>();
    SCOPED_TRACE(testing::Message() << "gate " << i + 1 << " (v " << s.deformation << ", a " << s.angle << ")");
    const float v = s.deformation, a = s.angle;
    EXPECT_TRUE(s.Admits(SlimeFigure::PoseAt(v, a)));
    if (v > 0.0f) {
      for (const auto& [dv, da] : {std::pair{-0.1f, 0.0f}, {0.0f, 2.0f}, {0.0f, -2.0f}}) {
        EXPECT_TRUE(s.Admits(SlimeFigure::PoseAt(v + dv, a + da)))
            << "a drag off by " << dv << ", " << da << " degrees";
      }
      EXPECT_FALSE(s.Admits(SlimeFigure::PoseAt(0.0f, 0.0f))) << "the rest shape passes";
    }
    for (const auto& [ov, oa] : shapes) {
      const bool same = std::abs(ov - v) < 1e-4f && (v == 0.0f || std::abs(oa - a) < 1e-3f);
      if (!same) {
        EXPECT_FALSE(s.Admits(SlimeFigure::PoseAt(ov, oa))) << "admits v " << ov << ", a " << oa;
      }
    }
    for (float smaller = v - GateShape::kTellApart; smaller > 0.0f; smaller -= 0.05f)
      EXPECT_FALSE(s.Admits(SlimeFigure::PoseAt(smaller, a))) << "admits the smaller deflection " << smaller;
  }
}

// The level's joystick catches every shaped gate's direction: its drag turned 10 degrees off
// either way reads as the gate's own direction, and the opening admits it (which, for some
// opening, it would not without the catch).
TEST_P(LevelFiles, TheJoystickCatchesADragTurnedOffAGatesDirection) {
  Open(GetParam());
  const GameController& gc = *controller();
  const Joystick& stick = *gc.joystick;
  constexpr float kRad = 0.017453292f;
  int refusedUncaught = 0;
  for (size_t i = 0; i < gc.gateList.size(); ++i) {
    const GateShape& s = *gc.gateList[i]->GetComponent<GateShape>();
    if (s.deformation == 0.0f) continue;
    for (const float off : {-10.0f, 10.0f}) {
      SCOPED_TRACE(testing::Message() << "gate " << i + 1 << ", a drag " << off << " degrees off");
      const float a = (s.angle + off) * kRad;
      const Vector2 read = stick.Read(Vector2(std::cos(a), std::sin(a)) * s.deformation);
      EXPECT_NEAR(std::hypot(read.x, read.y), s.deformation, 1e-5f);
      EXPECT_TRUE(s.Admits(SlimeFigure::PoseAt(std::hypot(read.x, read.y), std::atan2(read.y, read.x) / kRad)));
      if (!s.Admits(SlimeFigure::PoseAt(s.deformation, s.angle + off))) ++refusedUncaught;
    }
  }
  EXPECT_GT(refusedUncaught, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFiles, ::testing::Values("GameScene_1", "GameScene_2"));

/// The shapes a level asks for, and its margin and gate spacing.
struct LevelSummary {
  std::set<std::string> shapes;
  std::set<float> deformations;
  std::string first;
  float margin = 0.0f, spacing = 0.0f;
};

std::string ShapeName(const GateShape& s) {
  if (s.deformation == 0.0f) return "rest";
  if (std::abs(s.angle - 90.0f) < 1.0f) return "tall";
  if (std::abs(s.angle - 180.0f) < 1.0f) return "lying left";
  if (s.angle > 0.0f && s.angle < 10.0f) return "lying right";
  return s.angle > 90.0f ? "tilted left" : "tilted right";
}

class LevelDesign : public test::ProjectLevels {
 protected:
  LevelSummary Summary(const std::string& scene) {
    Open(scene);
    LevelSummary l;
    const auto& gates = controller()->gateList;
    for (const auto& g : gates) {
      const GateShape& s = *g->GetComponent<GateShape>();
      l.shapes.insert(ShapeName(s));
      l.deformations.insert(s.deformation);
      l.margin = std::max(l.margin, s.margin);
    }
    l.first = ShapeName(*gates.front()->GetComponent<GateShape>());
    l.spacing = gates[1]->transform().position().z - gates[0]->transform().position().z;
    return l;
  }
};

// Level 1 teaches from the rest shape; both ask for every shape; level 2 has narrower
// openings and closer gates.
TEST_F(LevelDesign, LevelTwoIsTighterAndQuickerThanLevelOne) {
  const LevelSummary one = Summary("GameScene_1");
  const LevelSummary two = Summary("GameScene_2");
  const std::set<std::string> all = {"rest", "tall", "lying left", "lying right", "tilted left", "tilted right"};
  EXPECT_EQ(one.shapes, all);
  // Level 1 teaches the full drag: every shaped gate wants it; level 2 brings partial ones.
  EXPECT_EQ(one.deformations, (std::set<float>{0.0f, 1.0f}));
  EXPECT_TRUE(
      std::any_of(two.deformations.begin(), two.deformations.end(), [](float v) { return v > 0.0f && v < 1.0f; }));
  EXPECT_EQ(two.shapes, all);
  EXPECT_EQ(one.first, "rest");
  EXPECT_LT(two.margin, one.margin);
  EXPECT_LT(two.spacing, one.spacing);
}

}  // namespace
}  // namespace sg
