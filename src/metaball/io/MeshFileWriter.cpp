#include "metaball/io/MeshFileWriter.h"

#include "metaball/io/AtomicFile.h"
#include "metaball/io/GltfEncoder.h"
#include "metaball/io/MeshJsonEncoder.h"
#include "metaball/io/ObjEncoder.h"
#include "metaball/io/PlyEncoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sg {
namespace {

bool Finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Color& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
bool Finite(const BoneWeight& w) {
  return std::isfinite(w.weight0) && std::isfinite(w.weight1) && std::isfinite(w.weight2) && std::isfinite(w.weight3);
}
bool Finite(const Matrix4x4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// An optional stream is either absent or as long as the vertex list, with finite values.
template <typename T>
std::string CheckStream(const std::vector<T>& stream, size_t vertexCount, const char* name) {
  if (!stream.empty() && stream.size() != vertexCount) {
    return fmt::format("the mesh has {} {} for {} vertices", stream.size(), name, vertexCount);
  }
  for (size_t i = 0; i < stream.size(); ++i) {
    if (!Finite(stream[i])) return fmt::format("the mesh has a value that is not finite in {}[{}]", name, i);
  }
  return {};
}

std::string CheckMesh(const Mesh& mesh, const MeshSkeleton* skeleton) {
  const size_t n = mesh.vertices().size();
  std::string message = CheckStream(mesh.vertices(), n, "vertices");
  if (message.empty()) message = CheckStream(mesh.normals(), n, "normals");
  if (message.empty()) message = CheckStream(mesh.uv(), n, "uvs");
  if (message.empty()) message = CheckStream(mesh.colors(), n, "colors");
  if (message.empty()) message = CheckStream(mesh.boneWeights(), n, "boneWeights");
  if (message.empty()) message = CheckStream(mesh.bindposes(), mesh.bindposes().size(), "bindposes");
  if (!message.empty()) return message;

  const auto& triangles = mesh.triangles();
  if (mesh.GetTopology(0) != MeshTopology::Triangles || triangles.size() % 3 != 0) {
    return "the mesh's first submesh is not a triangle list";
  }
  for (size_t i = 0; i < triangles.size(); ++i) {
    if (triangles[i] >= n) return fmt::format("triangles[{}] = {} is not a vertex index (of {})", i, triangles[i], n);
  }

  if (skeleton == nullptr) return {};
  const auto& bones = skeleton->bones;
  if (bones.size() != mesh.bindposes().size()) {
    return fmt::format("the skeleton has {} bones but the mesh {} bind poses", bones.size(), mesh.bindposes().size());
  }
  if (bones.size() > 65535) return fmt::format("{} bones are more than a skin can hold (65535)", bones.size());
  for (size_t k = 0; k < bones.size(); ++k) {
    if (bones[k].parent >= static_cast<int>(k)) return fmt::format("bone {} comes before its parent", k);
  }
  const auto& weights = mesh.boneWeights();
  for (size_t i = 0; i < weights.size(); ++i) {
    const BoneWeight& w = weights[i];
    for (int j : {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3}) {
      if (j < 0 || static_cast<size_t>(j) >= bones.size()) {
        return fmt::format("boneWeights[{}] names bone {}, of {}", i, j, bones.size());
      }
    }
  }
  return {};
}

}  // namespace

std::optional<MeshFileWriter::Format> MeshFileWriter::FormatOf(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".obj") return Format::Obj;
  if (ext == ".ply") return Format::Ply;
  if (ext == ".glb") return Format::Glb;
  if (ext == ".gltf") return Format::Gltf;
  if (ext == ".json") return Format::Json;
  return std::nullopt;
}

const char* MeshFileWriter::KnownExtensions() { return ".obj, .ply, .glb, .gltf, .json"; }

std::string MeshFileWriter::Encode(const Mesh& mesh, const MeshSkeleton* skeleton, Format format, std::string& out) {
  if (std::string message = CheckMesh(mesh, skeleton); !message.empty()) return message;
  switch (format) {
    case Format::Obj:
      out = ObjEncoder::Encode(mesh);
      return {};
    case Format::Ply:
      out = PlyEncoder::Encode(mesh);
      return {};
    case Format::Glb:
      return GltfEncoder::Encode(mesh, skeleton, true, out);
    case Format::Gltf:
      return GltfEncoder::Encode(mesh, skeleton, false, out);
    case Format::Json:
      out = MeshJsonEncoder::Encode(mesh);
      return {};
  }
  return "unknown format";
}

std::string MeshFileWriter::Write(const std::filesystem::path& path, const Mesh& mesh, const MeshSkeleton* skeleton) {
  const std::optional<Format> format = FormatOf(path);
  if (!format) {
    return fmt::format("{}: unknown output format (use one of {})", path.string(), KnownExtensions());
  }
  std::string bytes;
  if (std::string message = Encode(mesh, skeleton, *format, bytes); !message.empty()) {
    return fmt::format("{}: {}", path.string(), message);
  }
  return AtomicFile::Write(path, bytes);
}

}  // namespace sg
