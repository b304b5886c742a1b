#pragma once
// What a mesh build makes besides positions, normals, texture coordinates and triangles, which
// way its surface faces, and its vertex budget: the settings every step of a build (field,
// sweep, slabs, join) reads, handed on as one.
#include <cstdint>

namespace sg {

struct MetaballMeshOptions {
  /// No budget: a slab of a split build never stops early (the joined count decides).
  static constexpr int kNoVertexCap = 0x7fffffff;

  bool withColor = false;        ///< vertex colours from the points' colours
  bool withSkin = false;         ///< two-bone weights (bone index = point index)
  bool bReverse = false;         ///< inside-out: normals keep the gradient's direction, triangles run backwards
  int vertexCap = kNoVertexCap;  ///< vertices made at most; no later edge gets one

  /// The same settings without a budget.
  MetaballMeshOptions Uncapped() const {
    MetaballMeshOptions o = *this;
    o.vertexCap = kNoVertexCap;
    return o;
  }
};

}  // namespace sg
