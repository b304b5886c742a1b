/*
 * Writes the streams of a mesh as one JSON object, built by appending to a single string. Encode
 * calls AppendList once per stream with a function that formats one element, and writes the flat
 * triangle list itself. Floats go through FloatText, which accepts only finite values, so the mesh
 * must have been checked before. An empty stream still appears, as an empty list under its key.
 */
#include "metaball/io/MeshJsonEncoder.h"

#include "metaball/io/FloatText.h"

#include <fmt/format.h>

namespace sg::MeshJsonEncoder {
namespace {

void AppendArray(std::string& out, std::initializer_list<float> values) {
  out += '[';
  bool first = true;
  for (float v : values) {
    if (!first) out += ',';
    first = false;
    FloatText::Append(out, v);
  }
  out += ']';
}

// Writes "key":[item,item,...] with one item per element, each on its own line.
template <typename T, typename F>
void AppendList(std::string& out, const char* key, const std::vector<T>& items, F&& item) {
  out += fmt::format("\"{}\":[", key);
  for (size_t i = 0; i < items.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    item(items[i]);
  }
  out += "]";
}

}  // namespace

std::string Encode(const Mesh& mesh) {
  std::string out;
  // A rough estimate that only saves reallocations; the string still grows when the text is
  // longer.
  out.reserve(mesh.vertices().size() * 160 + mesh.triangles().size() * 8);
  out += '{';
  AppendList(out, "vertices", mesh.vertices(), [&](const Vector3& v) { AppendArray(out, {v.x, v.y, v.z}); });
  out += ",\n";
  AppendList(out, "normals", mesh.normals(), [&](const Vector3& v) { AppendArray(out, {v.x, v.y, v.z}); });
  out += ",\n";
  AppendList(out, "uvs", mesh.uv(), [&](const Vector2& v) { AppendArray(out, {v.x, v.y}); });
  out += ",\n";
  AppendList(out, "colors", mesh.colors(), [&](const Color& c) { AppendArray(out, {c.r, c.g, c.b, c.a}); });
  out += ",\n";
  AppendList(out, "boneWeights", mesh.boneWeights(), [&](const BoneWeight& w) {
    out += "{\"weights\":";
    AppendArray(out, {w.weight0, w.weight1, w.weight2, w.weight3});
    // Doubled braces are how fmt writes a literal one; this closes the object opened two steps
    // above.
    out += fmt::format(",\"indices\":[{},{},{},{}]}}", w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3);
  });
  out += ",\n";
  AppendList(out, "bindposes", mesh.bindposes(), [&](const Matrix4x4& m) {
    // glm stores columns; the dump lists rows.
    out += '[';
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        // The sum is 0 only for the first of the 16 values, so every other one gets a leading
        // comma.
        if (r + c > 0) out += ',';
        FloatText::Append(out, m[c][r]);
      }
    }
    out += ']';
  });
  out += ",\n\"triangles\":[";
  const auto& triangles = mesh.triangles();
  for (size_t i = 0; i < triangles.size(); ++i) {
    // A line break goes before indices 3, 6, 9 and so on, which puts one triangle on each line.
    if (i > 0) out += i % 3 == 0 ? ",\n" : ",";
    out += fmt::format("{}", triangles[i]);
  }
  out += "]}\n";
  return out;
}

}  // namespace sg::MeshJsonEncoder
