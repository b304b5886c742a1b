/*
 * Tests the SimpleEasing curves for their end values, sample values, shape and behaviour at
 * borders and outside the usual range. The table kCurves ties each curve's name to its scalar,
 * range and vector overloads, and several tests loop over it; the others call single curves
 * directly. SCOPED_TRACE names the curve or input in a failure message, since many cases share one
 * assertion.
 */
#include "anim/SimpleEasing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sg {
namespace {

using Scalar = float (*)(float);
using Range = float (*)(float, float, float, float);
using Vector = Vector3 (*)(Vector3, Vector3, float, float);

// One curve in its three overloads; isInOut selects it for the symmetry test.
struct Curve {
  const char* name;
  Scalar f;
  Range range;
  Vector vector;
  bool isInOut;
};

// The three identical-looking addresses differ: the pointer type of the field being initialised
// picks the overload. #Name turns the curve's name into the text used in traces.
#define CURVE(Name, isInOut) \
  Curve { #Name, &SimpleEasing::Name, &SimpleEasing::Name, &SimpleEasing::Name, isInOut }

// The order counts, because MatchesTheFormulas pairs its own cases with these entries by index.
const Curve kCurves[] = {
    CURVE(Liner, false),       CURVE(QuadIn, false),     CURVE(QuadOut, false),
    CURVE(QuadInOut, true),    CURVE(CubicIn, false),    CURVE(CubicOut, false),
    CURVE(CubicInOut, true),   CURVE(QuartIn, false),    CURVE(QuartOut, false),
    CURVE(QuartInOut, true),   CURVE(QuintIn, false),    CURVE(QuintOut, false),
    CURVE(QuintInOut, true),   CURVE(SineIn, false),     CURVE(SineOut, false),
    CURVE(SineInOut, true),    CURVE(BackIn, false),     CURVE(BackOut, false),
    CURVE(BackInOut, true),    CURVE(CircIn, false),     CURVE(CircOut, false),
    CURVE(CircInOut, true),    CURVE(BounceIn, false),   CURVE(BounceOut, false),
    CURVE(BounceInOut, true),  CURVE(ElasticIn, false),  CURVE(ElasticOut, false),
    CURVE(ElasticInOut, true),
};

#undef CURVE

TEST(SimpleEasing, EndsAreZeroAndOne) {
  for (const Curve& c : kCurves) {
    SCOPED_TRACE(c.name);
    // ElasticInOut is the one curve expected to miss its ends, by the same amount at both:
    // 0.0000848 at 0, and 1 - 0.9999152 = 0.0000848 at 1.
    const bool elasticInOut = c.f == static_cast<Scalar>(&SimpleEasing::ElasticInOut);
    EXPECT_NEAR(c.f(0.0f), elasticInOut ? 0.0000848f : 0.0f, 1e-7f);
    EXPECT_NEAR(c.f(1.0f), elasticInOut ? 0.9999152f : 1.0f, 1e-7f);
  }
}

// Values of the formulas worked out in double precision, on both halves of the InOut curves
// and in the first two pieces of the bounce.
TEST(SimpleEasing, MatchesTheFormulas) {
  // QuadInOut shows how both halves are covered: at 0.2 it is 2 * 0.2 * 0.2 = 0.08, and at 0.7 it
  // is 1 - 2 * 0.3 * 0.3 = 0.82.
  struct Case {
    Scalar f;
    float at02, at07;
  } cases[] = {
      {SimpleEasing::Liner, 0.2f, 0.7f},
      {SimpleEasing::QuadIn, 0.04f, 0.49f},
      {SimpleEasing::QuadOut, 0.36f, 0.91f},
      {SimpleEasing::QuadInOut, 0.08f, 0.82f},
      {SimpleEasing::CubicIn, 0.008f, 0.343f},
      {SimpleEasing::CubicOut, 0.488f, 0.973f},
      {SimpleEasing::CubicInOut, 0.032f, 0.892f},
      {SimpleEasing::QuartIn, 0.0016f, 0.2401f},
      {SimpleEasing::QuartOut, 0.5904f, 0.9919f},
      {SimpleEasing::QuartInOut, 0.0128f, 0.9352f},
      {SimpleEasing::QuintIn, 0.00032f, 0.16807f},
      {SimpleEasing::QuintOut, 0.67232f, 0.99757f},
      {SimpleEasing::QuintInOut, 0.00512f, 0.96112f},
      {SimpleEasing::SineIn, 0.048943484f, 0.5460095f},
      {SimpleEasing::SineOut, 0.309016994f, 0.891006524f},
      {SimpleEasing::SineInOut, 0.095491503f, 0.793892626f},
      {SimpleEasing::BackIn, -0.0464f, 0.0931f},
      {SimpleEasing::BackOut, 0.7056f, 1.0801f},
      {SimpleEasing::BackInOut, -0.0412f, 1.0018f},
      {SimpleEasing::CircIn, 0.020204103f, 0.285857157f},
      {SimpleEasing::CircOut, 0.6f, 0.953939201f},
      {SimpleEasing::CircInOut, 0.041742431f, 0.9f},
      {SimpleEasing::BounceIn, 0.06f, 0.319375f},
      {SimpleEasing::BounceOut, 0.3025f, 0.930625f},
      {SimpleEasing::BounceInOut, 0.11375f, 0.955f},
      {SimpleEasing::ElasticIn, -0.001953125f, 0.125f},
      {SimpleEasing::ElasticOut, 1.125f, 1.00390625f},
      {SimpleEasing::ElasticInOut, -0.00390625f, 0.976061111f},
  };
  // One index walks both arrays, so a curve added to only one of them stops the build.
  static_assert(std::size(cases) == std::size(kCurves));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(kCurves[i].name);
    // Equal sizes don't prove equal order, so the function pointers are compared too. ASSERT ends
    // the test at the first mismatch, since later traces could name the wrong curve.
    ASSERT_EQ(cases[i].f, kCurves[i].f);
    EXPECT_NEAR(cases[i].f(0.2f), cases[i].at02, 1e-6f);
    EXPECT_NEAR(cases[i].f(0.7f), cases[i].at07, 1e-6f);
  }
}

TEST(SimpleEasing, BackDipsAndOvershoots) {
  float minIn = 1.0f, minAt = 0.0f, maxOut = 0.0f, maxAt = 0.0f;
  // The step of 0.001 is finer than the 0.002 allowed on the position of the extremes.
  for (int i = 0; i <= 1000; ++i) {
    const float t = static_cast<float>(i) / 1000.0f;
    if (SimpleEasing::BackIn(t) < minIn) minIn = SimpleEasing::BackIn(t), minAt = t;
    if (SimpleEasing::BackOut(t) > maxOut) maxOut = SimpleEasing::BackOut(t), maxAt = t;
  }
  EXPECT_NEAR(minIn, -0.0998f, 1e-4f);
  EXPECT_NEAR(minAt, 0.42f, 2e-3f);
  EXPECT_NEAR(maxOut, 1.0998f, 1e-4f);
  EXPECT_NEAR(maxAt, 0.58f, 2e-3f);
}

// Within half a millionth of 0 or 1 (t * 1000000 rounded half to even is 0 or 1000000) the
// elastic In and Out curves return t itself; just outside, the oscillation applies.
TEST(SimpleEasing, ElasticEndGuard) {
  struct Case {
    Scalar f;
    float t;
    bool guarded;
  } cases[] = {
      {SimpleEasing::ElasticIn, 0.0000004f, true},
      {SimpleEasing::ElasticOut, 0.9999996f, true},
      {SimpleEasing::ElasticIn, 0x1.0c6f7ap-21f, true},   // t * 1000000 is exactly 0.5: to 0
      {SimpleEasing::ElasticIn, 0x1.0c6f7cp-21f, false},  // the next float rounds to 1
      {SimpleEasing::ElasticOut, 0x1.000008p+0f, true},   // exactly 1000000.5: to 1000000
      {SimpleEasing::ElasticOut, 0x1.00000ap+0f, false},  // the next float rounds to 1000001
      {SimpleEasing::ElasticIn, -0.0000004f, true},
      {SimpleEasing::ElasticOut, 0.0000004f, true},
      {SimpleEasing::ElasticIn, 0.000001f, false},
      {SimpleEasing::ElasticOut, 0.999999f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t);
    if (c.guarded) {
      // Exact equality is meant: the guard hands back the same float, even for inputs slightly
      // below 0 or above 1.
      EXPECT_EQ(c.f(c.t), c.t);
    } else {
      // Near 0 ElasticIn is about -2^-10 * sin(-1.075 * 2pi / 0.3) ~ -0.00049; near 1
      // ElasticOut about 1 + 2^-10 * sin(0.925 * 2pi / 0.3) ~ 1.00049.
      EXPECT_GT(std::abs(c.f(c.t) - c.t), 4e-4f);
    }
  }
}

// For 0.85, in the third piece, the distance from its bottom at 0.8181818 is 0.0318182; squared,
// times 7.5625, plus 0.9375, this gives 0.94515625.
TEST(SimpleEasing, BounceOutPieces) {
  struct Case {
    float t, value;
  } cases[] = {
      {0.0f, 0.0f},
      {0.36363637f, 1.0f},           // first border: already the second piece
      {0.54545456f, 0.75f},          // bottom of the second piece
      {0.72727275f, 0x1.fffffep-1f}, // second border: the third piece, one ulp under 1
      {0.8181818f, 0.9375f},
      {0.90909094f, 1.0f},
      {0.95454544f, 0.984375f},
      {1.0f, 1.0f},
      {0.85f, 0.94515625f},
      {0.95f, 0.98453125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t);
    // One ulp under 1 is a gap of about 6e-8, which this tolerance lets through, so the loop can't
    // tell the two pieces apart at the second border. The inequality after the loop does that.
    EXPECT_NEAR(SimpleEasing::BounceOut(c.t), c.value, 1e-7f);
  }
  // The second piece at its border would give exactly 1: the strict comparison hands the
  // border to the third.
  EXPECT_NE(SimpleEasing::BounceOut(0.72727275f), 1.0f);
}

// Symmetry here means f(t) + f(1 - t) = 1, as with QuadInOut: 0.08 at 0.2 and 0.92 at 0.8.
// ElasticInOut fits too, because its misses at the two ends cancel.
TEST(SimpleEasing, InOutCurvesAreSymmetric) {
  EXPECT_EQ(SimpleEasing::QuadInOut(0.5f), 0.5f);
  EXPECT_EQ(SimpleEasing::CubicInOut(0.5f), 0.5f);
  for (const Curve& c : kCurves) {
    if (!c.isInOut) continue;
    SCOPED_TRACE(c.name);
    for (int i = 0; i <= 20; ++i) {
      const float t = static_cast<float>(i) / 20.0f;
      EXPECT_NEAR(c.f(t) + c.f(1.0f - t), 1.0f, 2e-6f) << "t = " << t;
    }
  }
}

TEST(SimpleEasing, RangeAndVectorFormsShareOneFactor) {
  const Vector3 start(1.0f, -2.0f, 3.0f), end(5.0f, 2.0f, -9.0f);
  for (const Curve& c : kCurves) {
    SCOPED_TRACE(c.name);
    for (float time : {1.0f, 0.6f, 1.5f}) {
      // Halving matches the duration of 2 passed below and is exact in binary. With Liner and time
      // 0.6 the factor is 0.3, so the range form gives 10 + 10 * 0.3 = 13.
      const float factor = c.f(time / 2.0f);
      EXPECT_EQ(c.range(10.0f, 20.0f, 2.0f, time), 10.0f + 10.0f * factor);
      const Vector3 v = c.vector(start, end, 2.0f, time);
      // The comparison is exact, so the vector form must round as this expression does. The z
      // component falls from 3 to -9, which covers a negative span.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], start[k] + (end[k] - start[k]) * factor) << k;
    }
  }
}

TEST(SimpleEasing, CircIsNotANumberWhereTheRootTurnsNegative) {
  EXPECT_TRUE(std::isnan(SimpleEasing::CircIn(1.5f)));
  EXPECT_TRUE(std::isnan(SimpleEasing::CircOut(-0.5f)));
  EXPECT_TRUE(std::isnan(SimpleEasing::CircOut(2.5f)));
  EXPECT_FALSE(std::isnan(SimpleEasing::CircOut(1.5f)));
}

}  // namespace
}  // namespace sg
