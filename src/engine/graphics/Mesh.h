#pragma once
// Mesh data on the CPU: vertex streams, index lists per submesh, skin weights, bounds.
// The renderer uploads a mesh again only when its version changed.
#include "engine/math/Geometry.h"
#include "engine/math/Vector.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sg {

enum class MeshTopology { Triangles, Lines };

/// Skin weights of one vertex: up to four bones.
struct BoneWeight {
  float weight0 = 0.0f, weight1 = 0.0f, weight2 = 0.0f, weight3 = 0.0f;
  int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
  bool operator==(const BoneWeight&) const = default;
};

class Mesh {
 public:
  std::string name;

  const std::vector<Vector3>& vertices() const { return _vertices; }
  void vertices(std::vector<Vector3> v);
  const std::vector<Vector3>& normals() const { return _normals; }
  void normals(std::vector<Vector3> v);
  const std::vector<Vector2>& uv() const { return _uv; }
  void uv(std::vector<Vector2> v);
  const std::vector<Color>& colors() const { return _colors; }
  void colors(std::vector<Color> v);
  const std::vector<BoneWeight>& boneWeights() const { return _boneWeights; }
  void boneWeights(std::vector<BoneWeight> v);
  const std::vector<Matrix4x4>& bindposes() const { return _bindposes; }
  void bindposes(std::vector<Matrix4x4> v);

  int vertexCount() const { return static_cast<int>(_vertices.size()); }
  int subMeshCount() const { return static_cast<int>(_submeshes.size()); }
  /// Sets the number of submeshes, keeping the lists of the ones that remain.
  void subMeshCount(int count);
  /// Replaces the index list of a submesh (grown as needed) and its topology.
  void SetIndices(std::vector<uint32_t> indices, MeshTopology topology, int submesh = 0);
  const std::vector<uint32_t>& GetIndices(int submesh = 0) const;
  MeshTopology GetTopology(int submesh = 0) const;
  /// The triangle list of submesh 0.
  const std::vector<uint32_t>& triangles() const { return GetIndices(0); }
  /// Makes the mesh one triangle submesh with these indices.
  void triangles(std::vector<uint32_t> indices);

  const Bounds& bounds() const { return _bounds; }
  void bounds(const Bounds& b) { _bounds = b; }
  /// Smooth normals: each vertex gets the normalised sum of its triangles' face normals.
  void RecalculateNormals();
  /// Bounds of the vertices (a zero box at the origin for an empty mesh).
  void RecalculateBounds();
  /// Removes every vertex stream and index list.
  void Clear();

  /// Changes whenever data changed; renderers and colliders compare it to re-upload. Versions
  /// come from one sequence for all meshes and are never 0 once changed, so a version names
  /// one state of one mesh's data: a new mesh at a freed one's address never takes up its versions.
  std::uint64_t version() const { return _version; }
  /// Marks the mesh changed after an edit through the mutable accessors.
  void MarkModified();
  /// In-place access for per-frame edits; call MarkModified() after.
  std::vector<Vector3>& MutableVertices() { return _vertices; }
  std::vector<Vector3>& MutableNormals() { return _normals; }
  std::vector<Color>& MutableColors() { return _colors; }
  std::vector<Vector2>& MutableUv() { return _uv; }
  std::vector<BoneWeight>& MutableBoneWeights() { return _boneWeights; }
  /// The list triangles() sets: the only submesh from now on, a triangle list.
  std::vector<uint32_t>& MutableTriangles();

 private:
  struct SubMesh {
    std::vector<uint32_t> indices;
    MeshTopology topology = MeshTopology::Triangles;
  };
  std::vector<Vector3> _vertices;
  std::vector<Vector3> _normals;
  std::vector<Vector2> _uv;
  std::vector<Color> _colors;
  std::vector<BoneWeight> _boneWeights;
  std::vector<Matrix4x4> _bindposes;
  std::vector<SubMesh> _submeshes;
  Bounds _bounds;
  std::uint64_t _version = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

/// The lowest and highest coordinates of vertices (at least one), as RecalculateBounds finds
/// them. Lists that follow each other give the whole list's bounds when their extremes are
/// folded in order, a value replacing the kept one only when it is below (above) it, and none
/// holds a NaN: the extremes then can differ from the whole list's only in the sign of a zero
/// where the first vertex does not hold the extreme, and the bounds' centre and extents come
/// out the same.
void VertexMinMax(std::span<const Vector3> vertices, Vector3& lo, Vector3& hi);

}  // namespace sg
