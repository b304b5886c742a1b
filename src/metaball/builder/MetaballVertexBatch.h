#pragma once
// Vertices of grid edges waiting for their attributes, one lane per vertex, so that their
// divisions and square roots run several vertices at a time. Each lane computes exactly what
// a vertex computed on its own would.
#include "engine/math/Geometry.h"
#include "engine/math/Vector.h"
#include "metaball/builder/MetaballMeshOptions.h"

namespace sg {

/// Inputs and results of up to kCapacity edge vertices, stored one array per component.
struct MetaballVertexBatch {
  static constexpr int kCapacity = 64;

  /// What every vertex of a build shares.
  struct Params {
    float threshold = 0.0f;
    Vector3 uDir{0.0f}, vDir{0.0f}, uvOffset{0.0f};
    MetaballMeshOptions mesh;  ///< the normals keep the gradient's direction when mesh.bReverse
  };

  int count = 0;  ///< lanes in use

  // Inputs of the edge from sample i to sample j.
  alignas(32) float pi[kCapacity] = {};     ///< nudged power at i
  alignas(32) float pj[kCapacity] = {};     ///< nudged power at j
  alignas(32) float gi[3][kCapacity] = {};  ///< central differences at i, 0 on the outer layer
  alignas(32) float gj[3][kCapacity] = {};
  alignas(32) float si[3][kCapacity] = {};  ///< sample positions
  alignas(32) float sj[3][kCapacity] = {};
  /// Colour sums (red, green, blue, power), one record per lane as the field keeps them.
  alignas(32) float ci[kCapacity][4] = {};
  alignas(32) float cj[kCapacity][4] = {};

  // Results.
  alignas(32) float position[3][kCapacity] = {};
  alignas(32) float uv[2][kCapacity] = {};
  alignas(32) float normal[3][kCapacity] = {};
  alignas(32) float color[4][kCapacity] = {};

  /// Fills the results of lanes 0 to count - 1: position interpolated at the threshold, texture
  /// coordinates, the normal from the normalised gradients and (withColor) the colour.
  /// vector = false uses the one-lane loop, which gives the same bits.
  void Compute(const Params& params, bool vector = true);
  /// Copies the results of lanes 0 to count - 1 into one record per vertex (colours only when
  /// colors is not null). vector = false uses the one-lane loop, which writes the same bytes.
  void Store(Vector3* positions, Vector2* uvs, Vector3* normals, Color* colors, bool vector = true) const;
};
static_assert(sizeof(Vector3) == 12 && sizeof(Vector2) == 8 && sizeof(Color) == 16);  // stored as packed floats

}  // namespace sg
