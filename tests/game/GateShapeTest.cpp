// A gate's opening and frame from its target shape: the opening is the slime's figure at
// that shape plus the margin, and opening and frame boxes together tile the whole square the
// figure can reach from its pivot, without overlapping.
#include "game/GateShape.h"
#include "game/SlimeFigure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sg {
namespace {

/// A gate's target shape (components cannot be copied, so tests fill one in place).
struct Target {
  float v, a, margin;
  void Apply(GateShape& s) const {
    s.deformation = v;
    s.angle = a;
    s.margin = margin;
  }
};

/// p (gate space) in the turned frame of the opening.
Vector2 InOpeningFrame(const GateShape::Opening& o, const Vector2& p) { return SlimeFigure::Turn(p - o.center, -o.rotationZ); }

bool Inside(const Vector2& p, const Vector2& center, const Vector2& size) {
  return std::abs(p.x - center.x) < 0.5f * size.x && std::abs(p.y - center.y) < 0.5f * size.y;
}

TEST(GateShape, OpeningIsTheFigureAtTheTargetShapePlusTheMargin) {
  struct Case {
    float v, a;
    Vector2 center;
    float rotation;
    Vector2 half;
  } cases[] = {
      // Across the slime, a shape of 0.35 or more is cut to the side sensors' reach at 0.35
      // less, minus 0.02: (0.75 - 0.25 v' + 0.1) (1 - 0.5 v') - 0.02.
      {0.0f, 0.0f, {0.0f, 1.0f}, 0.0f, {0.85f + 0.3f, 0.9f + 0.3f}},       // rest: upright
      {0.3f, 90.0f, {0.0f, 1.3f}, 0.0f, {0.7225f + 0.3f, 1.17f + 0.3f}},   // below 0.35: body + margin
      {1.0f, 90.0f, {0.0f, 2.0f}, 0.0f, {0.4440625f, 1.8f + 0.3f}},        // stick up: tall and thin
      {1.0f, 180.0f, {-2.0f, 0.0f}, 90.0f, {0.4440625f, 1.8f + 0.3f}},     // stick left: lying left
      {0.5f, 0.0f, {0.0f, 1.5f}, 0.0f, {0.7315625f, 1.35f + 0.3f}},        // exactly right: upright
      {0.5f, -90.0f, {0.0f, -1.5f}, -180.0f, {0.7315625f, 1.35f + 0.3f}},  // stick down: upside down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v " << c.v << " a " << c.a);
    GateShape s;
    Target{c.v, c.a, 0.3f}.Apply(s);
    const GateShape::Opening o = s.opening();
    EXPECT_NEAR(o.center.x, c.center.x, 1e-5f);
    EXPECT_NEAR(o.center.y, c.center.y, 1e-5f);
    EXPECT_FLOAT_EQ(o.rotationZ, c.rotation);
    EXPECT_NEAR(o.halfSize.x, c.half.x, 1e-5f);
    EXPECT_NEAR(o.halfSize.y, c.half.y, 1e-5f);
  }
  GateShape up;
  Target{0.5f, 90.0f, 0.3f}.Apply(up);
  const Vector2 d = up.deflection();
  EXPECT_NEAR(d.x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(d.y, 0.5f);
}

// Admission is judged on the sensors: a full-up opening admits the full drag (a little short
// or turned too), and refuses the rest shape, a quarter drag and the same drag lying down.
TEST(GateShape, AdmitsTheShapeItIsCutForAndRefusesOthers) {
  GateShape s;
  Target{1.0f, 90.0f, 0.3f}.Apply(s);
  struct Case {
    const char* what;
    float v, a;
    bool admitted;
  } cases[] = {{"target", 1.0f, 90.0f, true},           {"a little short", 0.9f, 90.0f, true},
               {"turned 2 degrees", 1.0f, 92.0f, true}, {"rest", 0.0f, 0.0f, false},
               {"a quarter drag", 0.25f, 90.0f, false}, {"0.35 short", 0.65f, 90.0f, false},
               {"lying left", 1.0f, 180.0f, false},     {"tilted", 1.0f, 135.0f, false}};
  for (const Case& c : cases) EXPECT_EQ(s.Admits(SlimeFigure::PoseAt(c.v, c.a)), c.admitted) << c.what;
}

TEST(GateShape, OpeningAndFrameTileTheFiguresReach) {
  const Target targets[] = {{0.0f, 0.0f, 0.3f}, {1.0f, 90.0f, 0.2f}, {0.8f, 180.0f, 0.3f},
                            {0.7f, 4.0f, 0.2f}, {0.7f, 135.0f, 0.3f}, {1.0f, 90.0f, 1.5f}};
  constexpr float r = SlimeFigure::kReach;
  for (const Target& t : targets) {
    GateShape s;
    t.Apply(s);
    SCOPED_TRACE(testing::Message() << "v " << s.deformation << " a " << s.angle << " margin " << s.margin);
    const GateShape::Opening o = s.opening();
    const auto frame = s.frame();
    int misses = 0;
    // Sample points over the square of the reach around the pivot (the gate's origin), off
    // the grid of box edges.
    for (float y = -r + 0.013f; y < r; y += 0.05f)
      for (float x = -r + 0.017f; x < r; x += 0.05f) {
        if (x * x + y * y > r * r) continue;
        const Vector2 p = InOpeningFrame(o, Vector2(x, y));
        int covers = Inside(p, Vector2(0.0f), 2.0f * o.halfSize) ? 1 : 0;
        for (const GateShape::FrameBox& b : frame) covers += Inside(p, b.center, b.size) ? 1 : 0;
        misses += covers == 1 ? 0 : 1;
      }
    EXPECT_EQ(misses, 0);
    for (const GateShape::FrameBox& b : frame) {
      EXPECT_GE(b.size.x, GateShape::kMinFrameBox - 1e-5f);
      EXPECT_GE(b.size.y, GateShape::kMinFrameBox - 1e-5f);
    }
  }
}

}  // namespace
}  // namespace sg
