#pragma once
// The point sets and grids the metaball benchmarks build: a dragged blob at several grid sizes
// and a sparse dungeon, from a fixed pseudo-random sequence (the same with every standard library).
#include "metaball/builder/MetaballBuilder.h"

#include <cstdint>
#include <vector>

namespace sg::bench {

struct MetaballWorkload {
  Vector3 extent;
  float cellSize;
  std::vector<MetaballBuilder::MetaballPointInfo> points;
};

struct Lcg {
  std::uint32_t state;
  float Next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  }
};

/// count points of one radius inside a box of half side halfBox around the origin.
inline MetaballWorkload MakeWorkload(int count, float radius, float halfBox, float cellSize, std::uint32_t seed) {
  MetaballWorkload w{Vector3(halfBox), cellSize, {}};
  Lcg rng{seed};
  const float spread = halfBox - 0.5f * radius;
  for (int i = 0; i < count; ++i) {
    MetaballBuilder::MetaballPointInfo p;
    p.center = Vector3(rng.Next(-spread, spread), rng.Next(-spread, spread), rng.Next(-spread, spread));
    p.radius = radius;
    p.density = 1.0f;
    p.baseColor = Vector3(rng.Next(0, 1), rng.Next(0, 1), rng.Next(0, 1));
    w.points.push_back(p);
  }
  return w;
}

/// 20 points of radius 1 in a 4-unit box: 50^3 = 125,000 samples.
inline const MetaballWorkload& Blob125k() {
  static const MetaballWorkload w = MakeWorkload(20, 1.0f, 2.0f, 0.0834f, 1);
  return w;
}
/// The same blob at 100^3 = 1,000,000 samples.
inline const MetaballWorkload& Blob1M() {
  static const MetaballWorkload w = MakeWorkload(20, 1.0f, 2.0f, 0.0409f, 1);
  return w;
}
/// 200 points of radius 2 in a 40-unit box: 100^3 samples, mostly empty.
inline const MetaballWorkload& Dungeon1M() {
  static const MetaballWorkload w = MakeWorkload(200, 2.0f, 20.0f, 0.409f, 2);
  return w;
}
/// The blob at 200^3 = 8,000,000 samples (a big export; over the default cell limit).
inline const MetaballWorkload& Blob8M() {
  static const MetaballWorkload w = MakeWorkload(20, 1.0f, 2.0f, 0.02015f, 1);
  return w;
}

/// The builds' common settings.
inline constexpr float kThreshold = 0.15f;
inline const Vector3 kUDir(0.25f, 0, 0), kVDir(0, 0.25f, 0), kUvOffset(0.5f, 0.5f, 0.5f);

}  // namespace sg::bench
