#include "anim/SimpleEasing.h"

#include <cmath>

// Every expression keeps the written order of its single-precision operations, so that the
// curves give the same floats wherever they are built; the Cubic, Quart and Quint curves go
// through powf while the Quad curves multiply directly.
namespace sg {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

float rangeForm(float (*f)(float), float start, float end, float duration, float time) {
  return start + (end - start) * f(time / duration);
}

Vector3 vectorForm(float (*f)(float), Vector3 start, Vector3 end, float duration, float time) {
  const float factor = f(time / duration);
  return start + (end - start) * factor;
}

// True when t * 1000000, rounded half to even, is 0 or 1000000: the elastic curves then
// return t itself, which pins their ends.
bool atElasticEnd(float t) {
  const float scaled = std::nearbyint(t * 1000000.0f);
  return scaled == 0.0f || scaled == 1000000.0f;
}

}  // namespace

float SimpleEasing::powIn(float p, float t) { return std::pow(t, p); }

float SimpleEasing::powOut(float p, float t) { return 1.0f - std::pow(1.0f - t, p); }

float SimpleEasing::powInOut(float p, float t) {
  const float u = t * 2.0f;
  if (u < 1.0f) return 0.5f * std::pow(u, p);
  return 1.0f - 0.5f * std::abs(std::pow(2.0f - u, p));
}

float SimpleEasing::bounceOut(float t) {
  // Four parabolas of width 1/2.75, 2/2.75, 1/2.75 and 0.5/2.75 (in units of 2.75), each
  // peak lower than the one before; the borders compare strictly.
  if (t < 0.36363637f) return 7.5625f * t * t;
  if (t < 0.72727275f) {
    const float s = t - 0.54545456f;
    return 0.75f + 7.5625f * s * s;
  }
  if (t < 0.90909094f) {
    const float s = t - 0.8181818f;
    return 0.9375f + 7.5625f * s * s;
  }
  const float s = t - 0.95454544f;
  return 0.984375f + 7.5625f * s * s;
}

float SimpleEasing::bounceIn(float t) { return 1.0f - bounceOut(1.0f - t); }

float SimpleEasing::Liner(float t) { return t; }

float SimpleEasing::QuadIn(float t) { return t * t; }

float SimpleEasing::QuadOut(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

float SimpleEasing::QuadInOut(float t) {
  const float u = t * 2.0f;
  if (u < 1.0f) return u * u * 0.5f;
  return 1.0f - 0.5f * std::abs((2.0f - u) * (2.0f - u));
}

float SimpleEasing::CubicIn(float t) { return powIn(3.0f, t); }
float SimpleEasing::CubicOut(float t) { return powOut(3.0f, t); }
float SimpleEasing::CubicInOut(float t) { return powInOut(3.0f, t); }
float SimpleEasing::QuartIn(float t) { return powIn(4.0f, t); }
float SimpleEasing::QuartOut(float t) { return powOut(4.0f, t); }
float SimpleEasing::QuartInOut(float t) { return powInOut(4.0f, t); }
float SimpleEasing::QuintIn(float t) { return powIn(5.0f, t); }
float SimpleEasing::QuintOut(float t) { return powOut(5.0f, t); }
float SimpleEasing::QuintInOut(float t) { return powInOut(5.0f, t); }

float SimpleEasing::SineIn(float t) { return 1.0f - std::cos(t * PI2); }

float SimpleEasing::SineOut(float t) { return std::sin(t * PI2); }

float SimpleEasing::SineInOut(float t) { return (std::cos(t * kPi) - 1.0f) * -0.5f; }

// Overshoot amount 1.7 (the factor 2.7 is amount + 1); the InOut curve uses 1.525.
float SimpleEasing::BackIn(float t) { return t * t * (2.7f * t - 1.7f); }

float SimpleEasing::BackOut(float t) {
  const float u = t - 1.0f;
  return 1.0f + u * u * (1.7f + 2.7f * u);
}

float SimpleEasing::BackInOut(float t) {
  const float u = t * 2.0f;
  if (u < 1.0f) return 0.5f * u * u * (2.525f * u - 1.525f);
  const float w = u - 2.0f;
  return 0.5f * (w * w * (1.525f + 2.525f * w) + 2.0f);
}

float SimpleEasing::CircIn(float t) { return -(std::sqrt(1.0f - t * t) - 1.0f); }

float SimpleEasing::CircOut(float t) { return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f)); }

float SimpleEasing::CircInOut(float t) {
  const float u = t * 2.0f;
  if (u < 1.0f) return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
  return 0.5f * (std::sqrt(1.0f - (u - 2.0f) * (u - 2.0f)) + 1.0f);
}

float SimpleEasing::BounceIn(float t) { return bounceIn(t); }

float SimpleEasing::BounceOut(float t) { return bounceOut(t); }

float SimpleEasing::BounceInOut(float t) {
  if (t < 0.5f) return 0.5f * (1.0f - bounceOut(1.0f - t * 2.0f));
  return 0.5f + 0.5f * bounceOut(t * 2.0f - 1.0f);
}

// Amplitude 1; period 0.3 with phase offset 0.075 (a quarter period) for In and Out, period
// 0.45 with offset 0.1125 for InOut.
float SimpleEasing::ElasticIn(float t) {
  if (atElasticEnd(t)) return t;
  return -(std::exp2(10.0f * (t - 1.0f)) * std::sin((t - 1.0f - 0.075f) * kTwoPi / 0.3f));
}

float SimpleEasing::ElasticOut(float t) {
  if (atElasticEnd(t)) return t;
  return 1.0f + std::exp2(-10.0f * t) * std::sin((t - 0.075f) * kTwoPi / 0.3f);
}

float SimpleEasing::ElasticInOut(float t) {
  const float u = t * 2.0f - 1.0f;
  if (t * 2.0f < 1.0f) return -0.5f * std::exp2(10.0f * u) * std::sin((u - 0.1125f) * kTwoPi / 0.45f);
  return 1.0f + 0.5f * std::exp2(-10.0f * u) * std::sin((u - 0.1125f) * kTwoPi / 0.45f);
}

// The range and vector forms of every curve: one factor f(time / duration) per call.
#define SG_EASING_FORMS(Name)                                                            \
  float SimpleEasing::Name(float start, float end, float duration, float time) {         \
    return rangeForm(&SimpleEasing::Name, start, end, duration, time);                   \
  }                                                                                      \
  Vector3 SimpleEasing::Name(Vector3 start, Vector3 end, float duration, float time) {   \
    return vectorForm(&SimpleEasing::Name, start, end, duration, time);                  \
  }

SG_EASING_FORMS(Liner)
SG_EASING_FORMS(QuadIn)
SG_EASING_FORMS(QuadOut)
SG_EASING_FORMS(QuadInOut)
SG_EASING_FORMS(CubicIn)
SG_EASING_FORMS(CubicOut)
SG_EASING_FORMS(CubicInOut)
SG_EASING_FORMS(QuartIn)
SG_EASING_FORMS(QuartOut)
SG_EASING_FORMS(QuartInOut)
SG_EASING_FORMS(QuintIn)
SG_EASING_FORMS(QuintOut)
SG_EASING_FORMS(QuintInOut)
SG_EASING_FORMS(SineIn)
SG_EASING_FORMS(SineOut)
SG_EASING_FORMS(SineInOut)
SG_EASING_FORMS(BackIn)
SG_EASING_FORMS(BackOut)
SG_EASING_FORMS(BackInOut)
SG_EASING_FORMS(CircIn)
SG_EASING_FORMS(CircOut)
SG_EASING_FORMS(CircInOut)
SG_EASING_FORMS(BounceIn)
SG_EASING_FORMS(BounceOut)
SG_EASING_FORMS(BounceInOut)
SG_EASING_FORMS(ElasticIn)
SG_EASING_FORMS(ElasticOut)
SG_EASING_FORMS(ElasticInOut)

#undef SG_EASING_FORMS

}  // namespace sg
