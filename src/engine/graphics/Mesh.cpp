/*
 * Replaces, edits and derives mesh data while a version counter records the changes. The stream
 * and index setters take their data by value, move it in and raise the counter; they do not
 * compare stream lengths with one another. Bounds are not kept in step with the vertices, so a
 * caller that moves vertices also has to run RecalculateBounds or set the box itself.
 */
#include "engine/graphics/Mesh.h"

#include "engine/core/Assert.h"
#include "engine/math/Mathf.h"

namespace sg {

void Mesh::vertices(std::vector<Vector3> v) { _vertices = std::move(v); ++_version; }
void Mesh::normals(std::vector<Vector3> v) { _normals = std::move(v); ++_version; }
void Mesh::uv(std::vector<Vector2> v) { _uv = std::move(v); ++_version; }
void Mesh::colors(std::vector<Color> v) { _colors = std::move(v); ++_version; }
void Mesh::boneWeights(std::vector<BoneWeight> v) { _boneWeights = std::move(v); ++_version; }
void Mesh::bindposes(std::vector<Matrix4x4> v) { _bindposes = std::move(v); ++_version; }

void Mesh::subMeshCount(int count) {
  // Growing adds empty triangle lists, and a negative count acts as 0.
  _submeshes.resize(count < 0 ? 0 : static_cast<size_t>(count));
  ++_version;
}

void Mesh::SetIndices(std::vector<uint32_t> indices, MeshTopology topology, int submesh) {
  SG_ASSERT(submesh >= 0, "negative submesh");
  // Submeshes passed over by the growth become empty triangle lists: setting submesh 2 on a mesh
  // that has one leaves submesh 1 empty.
  if (static_cast<size_t>(submesh) >= _submeshes.size()) _submeshes.resize(static_cast<size_t>(submesh) + 1);
  _submeshes[static_cast<size_t>(submesh)] = {std::move(indices), topology};
  ++_version;
}

const std::vector<uint32_t>& Mesh::GetIndices(int submesh) const {
  // The static list outlives the call, so an out-of-range submesh can still return a valid
  // reference.
  static const std::vector<uint32_t> kEmpty;
  if (submesh < 0 || static_cast<size_t>(submesh) >= _submeshes.size()) return kEmpty;
  return _submeshes[static_cast<size_t>(submesh)].indices;
}

MeshTopology Mesh::GetTopology(int submesh) const {
  if (submesh < 0 || static_cast<size_t>(submesh) >= _submeshes.size()) return MeshTopology::Triangles;
  return _submeshes[static_cast<size_t>(submesh)].topology;
}

void Mesh::triangles(std::vector<uint32_t> indices) {
  _submeshes.resize(1);
  _submeshes[0] = {std::move(indices), MeshTopology::Triangles};
  ++_version;
}

// The version stays as it is, because the caller's edit comes only after the return. Indices
// already in submesh 0 are kept, while later submeshes are dropped.
std::vector<uint32_t>& Mesh::MutableTriangles() {
  _submeshes.resize(1);
  _submeshes[0].topology = MeshTopology::Triangles;
  return _submeshes[0].indices;
}

void Mesh::RecalculateNormals() {
  // Summed in place in the normal stream, so that a mesh deformed every step keeps its buffer.
  std::vector<Vector3>& n = _normals;
  // This sizes the stream to the vertices and also zeroes it, so sums from an earlier run do not
  // leak in.
  n.assign(_vertices.size(), Vector3(0.0f));
  for (const SubMesh& s : _submeshes) {
    if (s.topology != MeshTopology::Triangles) continue;
    // The bound leaves out an incomplete last triangle: with 7 indices, i takes only 0 and 3.
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
      const uint32_t a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
      // A triangle naming a missing vertex is skipped whole, as its index would reach past both
      // streams.
      if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
      // Left-handed, clockwise front faces: the face normal is (b - a) x (c - a).
      const Vector3 f = Vec::Cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
      // The cross product is as long as twice the triangle's area, so larger triangles pull a
      // shared vertex's normal harder.
      n[a] += f;
      n[b] += f;
      n[c] += f;
    }
  }
  for (Vector3& v : n) v = Vec::Normalized(v);
  ++_version;
}

void Mesh::RecalculateBounds() {
  if (_vertices.empty()) {
    _bounds = Bounds();
    return;
  }
  // Starting from a real vertex instead of zero keeps the origin out of the box when the mesh lies
  // away from it.
  Vector3 lo = _vertices[0], hi = _vertices[0];
  for (const Vector3& v : _vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  _bounds = Bounds::FromMinMax(lo, hi);
}

void Mesh::Clear() {
  _vertices.clear();
  _normals.clear();
  _uv.clear();
  _colors.clear();
  _boneWeights.clear();
  _bindposes.clear();
  _submeshes.clear();
  _bounds = Bounds();
  ++_version;
}

}  // namespace sg
