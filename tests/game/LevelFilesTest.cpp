// The project's level files, gate by gate: the scene invariants hold, each frame is cut as
// its GateShape says, the slime's sensors clear the frame by the margin at the gate's target
// shape, and a slime at rest meets the frame of every gate that asks for another shape.
#include "engine/core/Transform.h"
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

/// A rectangle in a gate's plane: centre, half extents along its own axes, turn about z.
struct Rect2 {
  Vector2 center;
  Vector2 half;
  float degrees;
};

Vector2 Axis(float degrees, int i) { return SlimeFigure::Turn(i == 0 ? Vector2(1, 0) : Vector2(0, 1), degrees); }

/// Separating-axis test of two turned rectangles (touching edges do not count).
bool Overlap(const Rect2& a, const Rect2& b) {
  const Vector2 d = b.center - a.center;
  for (const Rect2* r : {&a, &b})
    for (int i = 0; i < 2; ++i) {
      const Vector2 n = Axis(r->degrees, i);
      auto reach = [&](const Rect2& q) {
        return q.half.x * std::abs(glm::dot(Axis(q.degrees, 0), n)) + q.half.y * std::abs(glm::dot(Axis(q.degrees, 1), n));
      };
      if (std::abs(glm::dot(d, n)) >= reach(a) + reach(b) - 1e-4f) return false;
    }
  return true;
}

float WrapDegrees(float d) { return std::fmod(std::fmod(d, 360.0f) + 360.0f, 360.0f); }

class LevelFiles : public test::ProjectLevels, public ::testing::WithParamInterface<const char*> {
 protected:
  /// The four sensors in gate space with the slime at deformation v and joystick angle a,
  /// grown by `grow` on every side; read from the slime's own sensor objects.
  std::vector<Rect2> Sensors(float v, float a, float grow) const {
    const GameController& gc = *controller();
    const SlimeFigure::Shape shape = SlimeFigure::ShapeAt(v, a);
    std::vector<Rect2> out;
    for (const CollisionReceiver* c : {gc.colliderT.get(), gc.colliderB.get(), gc.colliderL.get(), gc.colliderR.get()}) {
      const auto* box = c->gameObject().GetComponent<BoxCollider>();
      Vector3 p = c->transform().localPosition();
      if (c == gc.colliderL.get()) p.x = -SlimeFigure::SideSensorX(v);
      if (c == gc.colliderR.get()) p.x = SlimeFigure::SideSensorX(v);
      const Vector2 scaled(p.x * shape.scale.x, p.y * shape.scale.y);
      out.push_back({SlimeFigure::Turn(scaled, shape.rotationZ),
                     Vector2(0.5f * box->size.x * shape.scale.x + grow, 0.5f * box->size.y * shape.scale.y + grow),
                     shape.rotationZ});
    }
    return out;
  }
};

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
  const auto rest = Sensors(0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(rest[3].center.x + rest[3].half.x, SlimeFigure::kBodyHalfWidth, 1e-4f);
  EXPECT_NEAR(rest[0].center.y + rest[0].half.y - SlimeFigure::kBodyCenterY, SlimeFigure::kBodyHalfHeight, 1e-4f);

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
    std::vector<Rect2> frameRects;
    for (size_t k = 0; k < boxes.size(); ++k) {
      EXPECT_TRUE(colliders[k]->isTrigger);
      EXPECT_NEAR(colliders[k]->center.x, boxes[k].center.x, 1e-3f);
      EXPECT_NEAR(colliders[k]->center.y, boxes[k].center.y, 1e-3f);
      EXPECT_NEAR(colliders[k]->size.x, boxes[k].size.x, 1e-3f);
      EXPECT_NEAR(colliders[k]->size.y, boxes[k].size.y, 1e-3f);
      EXPECT_NEAR(colliders[k]->size.z, GateShape::kFrameDepth, 1e-4f);
      frameRects.push_back({o.center + SlimeFigure::Turn(boxes[k].center, o.rotationZ), 0.5f * boxes[k].size, o.rotationZ});
    }
    // The frame lies wholly before the gate's z, beyond the sensors' half depth.
    const float sensorHalfDepth = 0.5f * gc.colliderT->gameObject().GetComponent<BoxCollider>()->size.z;
    EXPECT_LT(-GateShape::kFrameSetback + 0.5f * GateShape::kFrameDepth, -sensorHalfDepth);

    // At the target shape the sensors clear the frame by (nearly) the margin on every side;
    // at rest they meet it wherever the gate asks for another shape.
    for (const Rect2& s : Sensors(shape->deformation, shape->angle, 0.95f * shape->margin))
      for (const Rect2& f : frameRects) EXPECT_FALSE(Overlap(s, f));
    if (shape->deformation > 0.0f) {
      bool met = false;
      for (const Rect2& s : Sensors(0.0f, 0.0f, 0.0f))
        for (const Rect2& f : frameRects) met = met || Overlap(s, f);
      EXPECT_TRUE(met) << "the rest shape would pass";
    }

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

INSTANTIATE_TEST_SUITE_P(Levels, LevelFiles, ::testing::Values("GameScene_1", "GameScene_2"));

/// The shapes a level asks for, and its margin and gate spacing.
struct LevelSummary {
  std::set<std::string> shapes;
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
  EXPECT_EQ(two.shapes, all);
  EXPECT_EQ(one.first, "rest");
  EXPECT_LT(two.margin, one.margin);
  EXPECT_LT(two.spacing, one.spacing);
}

}  // namespace
}  // namespace sg
