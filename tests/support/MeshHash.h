#pragma once
// A 64-bit FNV-1a hash over a mesh's buffers, to pin a mesh's exact bytes in a test without
// storing the mesh.
#include "engine/graphics/Mesh.h"

#include <cstddef>
#include <cstdint>

namespace sg::test {

/// Positions, normals, uv, colours, bone weights and triangles, in that order.
inline std::uint64_t MeshHash(const Mesh& m) {
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&h](const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  add(m.vertices().data(), m.vertices().size() * sizeof(Vector3));
  add(m.normals().data(), m.normals().size() * sizeof(Vector3));
  add(m.uv().data(), m.uv().size() * sizeof(Vector2));
  add(m.colors().data(), m.colors().size() * sizeof(Color));
  add(m.boneWeights().data(), m.boneWeights().size() * sizeof(BoneWeight));
  add(m.triangles().data(), m.triangles().size() * sizeof(uint32_t));
  return h;
}

}  // namespace sg::test
