#include "engine/fx/ParticleSystem.h"

#include "engine/core/FieldLimits.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"

#include <algorithm>
#include <cmath>

namespace sg {

float ParticleSystem::Random01() {
  // xorshift32: cheap, and the same seed gives the same particles on every machine.
  _random ^= _random << 13;
  _random ^= _random >> 17;
  _random ^= _random << 5;
  return static_cast<float>(_random >> 8) / 16777216.0f;
}

bool ParticleSystem::FieldsWithinLimits() const {
  constexpr const char* kRefused = "the system does not play";
  return FieldWithin(*this, "maxParticles", maxParticles, 0, kMaxParticles, kRefused) &&
         FieldWithin(*this, "duration", duration, looping ? kMinLoopingDuration : 0.0f, kMaxDuration,
                     looping ? "a looping system does not play" : kRefused) &&
         FieldWithin(*this, "rateOverTime", rateOverTime, 0.0f, kMaxRateOverTime, kRefused);
}

void ParticleSystem::Play() {
  if (_emitting) return;
  if (!FieldsWithinLimits()) return;
  const size_t capacity = static_cast<size_t>(std::max(0, maxParticles));
  if (_particles.size() != capacity) {
    _particles.resize(capacity);
    _count = std::min(_count, static_cast<int>(capacity));
  }
  _random = randomSeed != 0 ? static_cast<std::uint32_t>(randomSeed) : 1u;
  _emitting = true;
  _burstDue = true;
  _time = 0.0f;
  _emitDebt = 0.0f;
}

void ParticleSystem::Stop() { _emitting = false; }

void ParticleSystem::Clear() { _count = 0; }

void ParticleSystem::Emit(int n, float firstAge, float interval) {
  // Particle i left the emitter i intervals after the first, so a steady rate draws an even
  // trail rather than a clump per frame.
  const Vector3 origin = transform().position();
  const Quaternion rotation = transform().rotation();
  const float cone = Mathf::Clamp(shapeAngle, 0.0f, 180.0f) * Mathf::Deg2Rad;
  for (int i = 0; i < n && _count < static_cast<int>(_particles.size()); ++i) {
    const float polar = cone * std::sqrt(Random01());
    const float azimuth = 2.0f * Mathf::PI * Random01();
    const Vector3 local(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar));
    Particle& p = _particles[static_cast<size_t>(_count++)];
    p.velocity = Rot::Rotate(rotation, local) * startSpeed;
    p.age = std::max(0.0f, firstAge - static_cast<float>(i) * interval);
    p.position = origin + p.velocity * p.age;
    p.color = startColor;
    p.size = startSize;
    p.lifetime = startLifetime;
  }
}

void ParticleSystem::Simulate(float dt) {
  constexpr float kGravity = 9.81f;
  // Age and move the live ones; the dead are replaced by the last live particle.
  const Vector3 pull(0.0f, -kGravity * gravityModifier * dt, 0.0f);
  for (int i = 0; i < _count;) {
    Particle& p = _particles[static_cast<size_t>(i)];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = _particles[static_cast<size_t>(--_count)];
      continue;
    }
    p.velocity += pull;
    p.position += p.velocity * dt;
    if (fadeOut) p.color.a = startColor.a * (1.0f - p.age / p.lifetime);
    ++i;
  }
  if (!_emitting) return;

  // Emission: the burst, then the rate over the part of the frame inside the cycle; a
  // looping system carries on into the next cycle, another one stops at its end.
  // Cycles are at least a millisecond long, frames at most seconds: the cap only guards the
  // loop against a cycle too short to move the clock.
  constexpr int kMaxCyclesPerStep = 100000;
  float left = dt;
  for (int cycles = 0; _emitting && left >= 0.0f && cycles < kMaxCyclesPerStep; ++cycles) {
    if (_burstDue) {
      _burstDue = false;
      Emit(std::max(0, burstCount), 0.0f, 0.0f);
    }
    // The rate owes a particle each time the debt passes a whole number; the first of this
    // stretch is due (1 - debt) / rate into it.
    const float inCycle = std::min(left, std::max(0.0f, duration - _time));
    const float rate = rateOverTime > 0.0f ? std::min(rateOverTime, kMaxRateOverTime) : 0.0f;  // NaN reads as 0
    const float debt = _emitDebt;
    _emitDebt += rate * inCycle;
    const float owed = std::floor(_emitDebt);
    _emitDebt -= owed;
    // More than the capacity would be dropped anyway; the cap keeps the count an int.
    const int n = static_cast<int>(std::min(owed, 2.0f * static_cast<float>(kMaxParticles)));
    if (n > 0) Emit(n, inCycle - (1.0f - debt) / rate, 1.0f / rate);
    _time += inCycle;
    left -= inCycle;
    if (_time < duration) break;
    if (!looping || duration <= 0.0f) {
      _emitting = false;
      break;
    }
    _time = 0.0f;
    _burstDue = true;
    if (left <= 0.0f) break;
  }
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::VisitFields(FieldVisitor& v) {
  v.Field("duration", duration);
  v.Field("looping", looping);
  v.Field("startLifetime", startLifetime);
  v.Field("startSpeed", startSpeed);
  v.Field("startSize", startSize);
  v.Field("startColor", startColor);
  v.Field("rateOverTime", rateOverTime);
  v.Field("burstCount", burstCount);
  v.Field("shapeAngle", shapeAngle);
  v.Field("gravityModifier", gravityModifier);
  v.Field("fadeOut", fadeOut);
  v.Field("maxParticles", maxParticles);
  v.Field("playOnAwake", playOnAwake);
  v.Field("randomSeed", randomSeed);
}

}  // namespace sg
