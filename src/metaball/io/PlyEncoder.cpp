/*
 * Writes a text header that declares the vertex and face layout, then appends the binary records
 * in exactly that layout. The tests for empty streams in the header, the size estimate and the
 * vertex loop must agree, because a reader finds each value only by its declared position. Floats
 * pass through PutFloat to PutU32, which fixes their byte order, and colours through PutChannel.
 */
#include "metaball/io/PlyEncoder.h"

#include "engine/math/Mathf.h"
#include "metaball/io/Handedness.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace sg::PlyEncoder {
namespace {

// Byte order is written explicitly so that the file is the same on any host.
void PutU32(std::string& out, uint32_t v) {
  // The lowest byte goes first: 0x01020304 is appended as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xffu);
}
void PutFloat(std::string& out, float v) { PutU32(out, std::bit_cast<uint32_t>(v)); }
// Clamping comes first because a value above 1 would wrap in the 8-bit cast. 0.5 gives 127.5,
// which rounds to 128.
void PutChannel(std::string& out, float v) {
  out += static_cast<char>(static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)));
}

}  // namespace

std::string Encode(const Mesh& mesh) {
  const auto& vertices = mesh.vertices();
  const auto& normals = mesh.normals();
  const auto& uvs = mesh.uv();
  const auto& colors = mesh.colors();
  const auto& triangles = mesh.triangles();

  std::string out = "ply\nformat binary_little_endian 1.0\ncomment metaball mesh, right-handed, y up\n";
  out += fmt::format("element vertex {}\n", vertices.size());
  out += "property float x\nproperty float y\nproperty float z\n";
  if (!normals.empty()) out += "property float nx\nproperty float ny\nproperty float nz\n";
  if (!uvs.empty()) out += "property float s\nproperty float t\n";
  if (!colors.empty()) {
    out += "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n";
  }
  out += fmt::format("element face {}\n", triangles.size() / 3);
  out += "property list uchar uint vertex_indices\nend_header\n";

  // A vertex with all streams takes 12 + 12 + 8 + 4 = 36 bytes. A face takes 13: one count byte
  // and three 4-byte indices.
  const size_t vertexBytes = 12 + (normals.empty() ? 0 : 12) + (uvs.empty() ? 0 : 8) + (colors.empty() ? 0 : 4);
  out.reserve(out.size() + vertices.size() * vertexBytes + triangles.size() / 3 * 13);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vector3 p = Handedness::MirrorZ(vertices[i]);
    PutFloat(out, p.x), PutFloat(out, p.y), PutFloat(out, p.z);
    if (!normals.empty()) {
      const Vector3 n = Handedness::MirrorZ(normals[i]);
      PutFloat(out, n.x), PutFloat(out, n.y), PutFloat(out, n.z);
    }
    if (!uvs.empty()) PutFloat(out, uvs[i].x), PutFloat(out, uvs[i].y);
    if (!colors.empty()) {
      const Color& c = colors[i];
      PutChannel(out, c.r), PutChannel(out, c.g), PutChannel(out, c.b), PutChannel(out, c.a);
    }
  }
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    // The count byte matches the uchar list length declared in the header. The last two corners
    // are swapped because mirroring z reversed the winding; indices stay zero-based.
    out += static_cast<char>(3);
    PutU32(out, triangles[t]), PutU32(out, triangles[t + 2]), PutU32(out, triangles[t + 1]);
  }
  return out;
}

}  // namespace sg::PlyEncoder
