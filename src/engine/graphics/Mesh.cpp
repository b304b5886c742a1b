#include "engine/graphics/Mesh.h"

#include "engine/core/Assert.h"
#include "engine/math/Mathf.h"

#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sg {

namespace {
// Deliberately one sequence for the process, not one per engine context: a version must name
// one state of one mesh wherever the mesh travels (a builder's cache meets meshes of any
// context, even one made after the mesh's own context is gone), and nothing reads its value
// but to compare it.
std::atomic<std::uint64_t> gLastMeshVersion{0};
}  // namespace

void Mesh::MarkModified() { _version = gLastMeshVersion.fetch_add(1, std::memory_order_relaxed) + 1; }

void Mesh::vertices(std::vector<Vector3> v) {
  _vertices = std::move(v);
  MarkModified();
}
void Mesh::normals(std::vector<Vector3> v) {
  _normals = std::move(v);
  MarkModified();
}
void Mesh::uv(std::vector<Vector2> v) {
  _uv = std::move(v);
  MarkModified();
}
void Mesh::colors(std::vector<Color> v) {
  _colors = std::move(v);
  MarkModified();
}
void Mesh::boneWeights(std::vector<BoneWeight> v) {
  _boneWeights = std::move(v);
  MarkModified();
}
void Mesh::bindposes(std::vector<Matrix4x4> v) {
  _bindposes = std::move(v);
  MarkModified();
}

void Mesh::subMeshCount(int count) {
  _submeshes.resize(count < 0 ? 0 : static_cast<size_t>(count));
  MarkModified();
}

void Mesh::SetIndices(std::vector<uint32_t> indices, MeshTopology topology, int submesh) {
  SG_ASSERT(submesh >= 0, "negative submesh");
  if (static_cast<size_t>(submesh) >= _submeshes.size()) _submeshes.resize(static_cast<size_t>(submesh) + 1);
  _submeshes[static_cast<size_t>(submesh)] = {std::move(indices), topology};
  MarkModified();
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
  MarkModified();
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
  n.assign(_vertices.size(), Vector3(0.0f));
  for (const SubMesh& s : _submeshes) {
    if (s.topology != MeshTopology::Triangles) continue;
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
      const uint32_t a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
      if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
      // Left-handed, clockwise front faces: the face normal is (b - a) x (c - a).
      const Vector3 f = Vec::Cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
      n[a] += f;
      n[b] += f;
      n[c] += f;
    }
  }
  for (Vector3& v : n) v = Vec::Normalized(v);
  MarkModified();
}

namespace {

// The lowest and highest coordinates, vertex by vertex in order (a value replaces the kept one
// only when it is below, or above, it).
[[maybe_unused]] void PlainMinMax(std::span<const Vector3> vertices, Vector3& lo, Vector3& hi) {
  lo = hi = vertices[0];
  for (const Vector3& v : vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
}

#if defined(__SSE2__)
// The same four lanes at a time: the coordinates as one float list, twelve floats (four
// vertices) per step in three vectors whose lanes each keep one coordinate, starting from the
// first vertex. A lane, like the plain loop, replaces its value only by a lower (higher) one, so
// a NaN never enters past the first vertex, and the extremes can differ from the plain loop's
// only in the sign of a zero that a lower (higher) value preceded in one of them: then the
// other extreme is not that zero, and the centre and extents come out the same.
void LaneMinMax(std::span<const Vector3> vertices, Vector3& lo, Vector3& hi) {
  const size_t n = vertices.size();
  const float* f = &vertices[0].x;
  __m128 low[3], high[3];
  for (int k = 0; k < 3; ++k)
    low[k] = high[k] = _mm_setr_ps(f[(4 * k) % 3], f[(4 * k + 1) % 3], f[(4 * k + 2) % 3], f[(4 * k + 3) % 3]);
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 3; ++k) {
      const __m128 v = _mm_loadu_ps(f + 3 * i + 4 * static_cast<size_t>(k));
      low[k] = _mm_min_ps(v, low[k]);  // v < low ? v : low, as glm::min(low, v)
      high[k] = _mm_max_ps(v, high[k]);
    }
  float lanes[2][12];
  for (int k = 0; k < 3; ++k) {
    _mm_storeu_ps(lanes[0] + 4 * k, low[k]);
    _mm_storeu_ps(lanes[1] + 4 * k, high[k]);
  }
  lo = Vector3(lanes[0][0], lanes[0][1], lanes[0][2]);
  hi = Vector3(lanes[1][0], lanes[1][1], lanes[1][2]);
  for (int l = 3; l < 12; ++l) {
    lo[l % 3] = lanes[0][l] < lo[l % 3] ? lanes[0][l] : lo[l % 3];
    hi[l % 3] = hi[l % 3] < lanes[1][l] ? lanes[1][l] : hi[l % 3];
  }
  for (; i < n; ++i) {
    lo = glm::min(lo, vertices[i]);
    hi = glm::max(hi, vertices[i]);
  }
}
#endif

}  // namespace

void VertexMinMax(std::span<const Vector3> vertices, Vector3& lo, Vector3& hi) {
#if defined(__SSE2__)
  LaneMinMax(vertices, lo, hi);
#else
  PlainMinMax(vertices, lo, hi);
#endif
}

void Mesh::RecalculateBounds() {
  if (_vertices.empty()) {
    _bounds = Bounds();
    return;
  }
  Vector3 lo, hi;
  VertexMinMax(_vertices, lo, hi);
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
  MarkModified();
}

}  // namespace sg
