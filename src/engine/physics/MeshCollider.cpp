// Mesh collider on Bullet's quantized triangle tree (btBvhTriangleMeshShape), scaled by a
// btScaledBvhTriangleMeshShape so that a scale change never rebuilds the tree. A vertex edit
// refits the tree bottom-up in O(triangles); a topology change rebuilds it in
// O(triangles log triangles).
#include "engine/physics/MeshCollider.h"

#include "engine/core/Fields.h"

#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "engine/physics/BulletMath.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <limits>

namespace sg {

/// The triangle tree with a refit that takes the bounds it is given: Bullet's own refit
/// measures them again with six passes over every triangle, which costs more than the refit.
class MeshCollider::Tree : public btBvhTriangleMeshShape {
 public:
  using btBvhTriangleMeshShape::btBvhTriangleMeshShape;
  void Refit(const btVector3& lo, const btVector3& hi) {
    getOptimizedBvh()->refit(m_meshInterface, lo, hi);
    m_localAabbMin = lo;  // a triangle mesh has no margin: its box is the vertices' box
    m_localAabbMax = hi;
  }
};

MeshCollider::MeshCollider() = default;

// The Bullet object points at this class's tree: leave the world before it goes.
MeshCollider::~MeshCollider() { LeavePhysics(); }

void MeshCollider::sharedMesh(std::shared_ptr<Mesh> mesh) {
  _mesh = std::move(mesh);
  _dirty = true;
}

bool MeshCollider::CopyTriangles() {
  // Gather every triangle list into one index buffer, refusing indices outside the mesh.
  const Mesh& mesh = *_mesh;
  const auto vertexCount = static_cast<std::uint32_t>(mesh.vertexCount());
  _scratchIndices.resize(0);
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    if (mesh.GetTopology(s) != MeshTopology::Triangles) continue;
    const std::vector<uint32_t>& list = mesh.GetIndices(s);
    const size_t whole = list.size() - list.size() % 3;
    for (size_t i = 0; i < whole; ++i) {
      if (list[i] >= vertexCount) {
        Debug::LogError("MeshCollider: mesh '" + mesh.name + "' has a triangle index out of range; no collision shape");
        _scratchIndices.resize(0);
        return false;
      }
      _scratchIndices.push_back(static_cast<int>(list[i]));
    }
  }
  return !_scratchIndices.empty();
}

bool MeshCollider::Build() {
  if (!CopyTriangles()) {
    _bvh.reset();
    _meshInterface.reset();
    return false;
  }
  const std::vector<Vector3>& source = _mesh->vertices();
  const bool sameTopology = _bvh && _scratchIndices == _indices && _vertices.size() == source.size() * 3;

  // Copy the vertices in place (the buffer Bullet reads) and measure them.
  _vertices.resize(source.size() * 3);
  Vector3 lo(std::numeric_limits<float>::max());
  Vector3 hi(-std::numeric_limits<float>::max());
  for (size_t i = 0; i < source.size(); ++i) {
    const Vector3& v = source[i];
    _vertices[3 * i] = v.x;
    _vertices[3 * i + 1] = v.y;
    _vertices[3 * i + 2] = v.z;
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  _localMin = lo;
  _localMax = hi;

  if (sameTopology) {
    _bvh->Refit(bt::ToBt(lo), bt::ToBt(hi));
    return true;
  }
  _indices.swap(_scratchIndices);
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(_indices.size() / 3);
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(_indices.data());
  part.m_triangleIndexStride = 3 * sizeof(int);
  part.m_numVertices = static_cast<int>(source.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(_vertices.data());
  part.m_vertexStride = 3 * sizeof(float);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  auto meshInterface = std::make_unique<btTriangleIndexVertexArray>();
  meshInterface->addIndexedMesh(part, PHY_INTEGER);
  RetireShape(std::move(_bvh));
  _bvh = std::make_unique<Tree>(meshInterface.get(), true, bt::ToBt(lo), bt::ToBt(hi), true);
  _meshInterface = std::move(meshInterface);
  return true;
}

bool MeshCollider::UpdateShape(const Vector3& scale) {
  bool changed = false;
  if (!_mesh) {
    if (_bvh) {
      RetireShape(std::move(_bvh));
      _meshInterface.reset();
    }
    changed = shape() != nullptr;
  } else if (_dirty || _mesh->version() != _builtVersion) {
    _dirty = false;
    _builtVersion = _mesh->version();
    const Tree* before = _bvh.get();
    changed = Build() || before != nullptr;
    if (_bvh.get() != before) _builtScale = Vector3(0.0f);  // a new tree needs a new scaled shape
  }
  // A zero scale would divide rays by zero inside Bullet: such a collider has no shape.
  const bool usable = _bvh && glm::all(glm::greaterThan(glm::abs(scale), Vector3(1e-6f)));
  if (!usable) {
    if (shape() != nullptr) ReplaceShape(nullptr);
    _builtScale = Vector3(0.0f);
    return changed;
  }
  if (shape() == nullptr || scale != _builtScale) {
    _builtScale = scale;
    ReplaceShape(std::make_unique<btScaledBvhTriangleMeshShape>(_bvh.get(), bt::ToBt(scale)));
    return true;
  }
  if (changed) MarkShapeChanged();  // refitted in place
  return changed;
}

Bounds MeshCollider::ComputeBounds(const Pose& pose) const {
  Vector3 lo = _localMin;
  Vector3 hi = _localMax;
  if (_mesh && (_dirty || _mesh->version() != _builtVersion || !_bvh)) {
    // Not built yet for the current data: measure the mesh itself.
    lo = Vector3(std::numeric_limits<float>::max());
    hi = Vector3(-std::numeric_limits<float>::max());
    for (const Vector3& v : _mesh->vertices()) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
  }
  if (!_mesh || _mesh->vertices().empty()) {
    Bounds b;
    b.center = pose.position;
    return b;
  }
  const Vector3 localCenter = (lo + hi) * 0.5f * pose.scale;
  const Vector3 half = glm::abs((hi - lo) * 0.5f * pose.scale);
  return RotatedBox(pose.position + pose.rotation * localCenter, pose.rotation, half);
}

void MeshCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
}

}  // namespace sg
