/*
 * Checks a mesh, encodes it in the chosen format and writes the result to disk. Write picks the
 * format from the path, calls Encode for the bytes and hands them to AtomicFile, adding the path
 * to format and encoding errors. Encode runs CheckMesh before any encoder, and the encoders depend
 * on that: they index the streams, bones and bind poses without testing them again. The skeleton
 * reaches only the two glTF formats, though its consistency is checked for every format.
 */
#include "metaball/io/MeshFileWriter.h"

#include "engine/io/AtomicFile.h"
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
Result<void> CheckStream(const std::vector<T>& stream, size_t vertexCount, const char* name) {
  if (!stream.empty() && stream.size() != vertexCount) {
    return Failure{fmt::format("the mesh has {} {} for {} vertices", stream.size(), name, vertexCount)};
  }
  for (size_t i = 0; i < stream.size(); ++i) {
    if (!Finite(stream[i])) return Failure{fmt::format("the mesh has a value that is not finite in {}[{}]", name, i)};
  }
  return {};
}

Result<void> CheckMesh(const Mesh& mesh, const MeshSkeleton* skeleton) {
  const size_t n = mesh.vertices().size();
  // All six checks run while the list is built, and the loop then returns the first failure in
  // this order. Bind poses are compared with their own length, so only their values are tested
  // here; their count belongs to the bones, not to the vertices.
  for (const Result<void>& stream :
       {CheckStream(mesh.vertices(), n, "vertices"), CheckStream(mesh.normals(), n, "normals"),
        CheckStream(mesh.uv(), n, "uvs"), CheckStream(mesh.colors(), n, "colors"),
        CheckStream(mesh.boneWeights(), n, "boneWeights"),
        CheckStream(mesh.bindposes(), mesh.bindposes().size(), "bindposes")})
    if (stream.HasError()) return stream;

  const auto& triangles = mesh.triangles();
  if (mesh.GetTopology(0) != MeshTopology::Triangles || triangles.size() % 3 != 0) {
    return Failure{"the mesh's first submesh is not a triangle list"};
  }
  for (size_t i = 0; i < triangles.size(); ++i) {
    // With no vertices every index fails, so an empty mesh passes only with an empty triangle
    // list.
    if (triangles[i] >= n)
      return Failure{fmt::format("triangles[{}] = {} is not a vertex index (of {})", i, triangles[i], n)};
  }

  // Without a skeleton there is no bone count to compare with, so bone indices go unchecked; the
  // glTF encoder then writes no joints.
  if (skeleton == nullptr) return {};
  const auto& bones = skeleton->bones;
  if (bones.size() != mesh.bindposes().size()) {
    return Failure{
        fmt::format("the skeleton has {} bones but the mesh {} bind poses", bones.size(), mesh.bindposes().size())};
  }
  // The glTF encoder stores joint indices as 16-bit unsigned numbers, which must be able to hold
  // each bone index.
  if (bones.size() > 65535) return Failure{fmt::format("{} bones are more than a skin can hold (65535)", bones.size())};
  for (size_t k = 0; k < bones.size(); ++k) {
    // A negative parent marks a root. Bone 2 may name 0 or 1, but not itself or a later bone; the
    // glTF encoder needs this, as it adds each bone to the child list of a node that must already
    // exist.
    if (bones[k].parent >= static_cast<int>(k)) return Failure{fmt::format("bone {} comes before its parent", k)};
  }
  const auto& weights = mesh.boneWeights();
  for (size_t i = 0; i < weights.size(); ++i) {
    const BoneWeight& w = weights[i];
    // All four slots are tested whatever their weight, so a slot with weight 0 still has to name
    // an existing bone.
    for (int j : {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3}) {
      if (j < 0 || static_cast<size_t>(j) >= bones.size()) {
        return Failure{fmt::format("boneWeights[{}] names bone {}, of {}", i, j, bones.size())};
      }
    }
  }
  return {};
}

}  // namespace

std::optional<MeshFileWriter::Format> MeshFileWriter::FormatOf(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // Taking unsigned char matters: tolower is undefined for negative values, which a plain char
  // above 127 can become.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".obj") return Format::Obj;
  if (ext == ".ply") return Format::Ply;
  if (ext == ".glb") return Format::Glb;
  if (ext == ".gltf") return Format::Gltf;
  if (ext == ".json") return Format::Json;
  return std::nullopt;
}

const char* MeshFileWriter::KnownExtensions() { return ".obj, .ply, .glb, .gltf, .json"; }

Result<std::string> MeshFileWriter::Encode(const Mesh& mesh, const MeshSkeleton* skeleton, Format format) {
  // This must stay ahead of the switch, since no encoder reports a mismatched stream or a bad
  // index itself.
  if (Result<void> checked = CheckMesh(mesh, skeleton); checked.HasError()) return Failure{checked.GetError()};
  switch (format) {
    case Format::Obj: return ObjEncoder::Encode(mesh);
    case Format::Ply: return PlyEncoder::Encode(mesh);
    case Format::Glb: return GltfEncoder::Encode(mesh, skeleton, true);
    case Format::Gltf: return GltfEncoder::Encode(mesh, skeleton, false);
    case Format::Json: return MeshJsonEncoder::Encode(mesh);
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return Failure{"unknown format"};
}

Result<void> MeshFileWriter::Write(const std::filesystem::path& path, const Mesh& mesh, const MeshSkeleton* skeleton) {
  const std::optional<Format> format = FormatOf(path);
  if (!format)
    return Failure{fmt::format("{}: unknown output format (use one of {})", path.string(), KnownExtensions())};
  // The whole file is built in memory first, so a mesh that fails the checks never touches the
  // target.
  const Result<std::string> bytes = Encode(mesh, skeleton, *format);
  if (bytes.HasError()) return Failure{fmt::format("{}: {}", path.string(), bytes.GetError())};
  return AtomicFile::Write(path, bytes.Get());
}

}  // namespace sg
