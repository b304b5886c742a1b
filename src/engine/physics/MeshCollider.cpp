// Mesh collider on Bullet's quantized triangle tree (btBvhTriangleMeshShape), scaled by a
// btScaledBvhTriangleMeshShape so that a scale change never rebuilds the tree. A vertex edit
// refits the tree bottom-up in O(triangles); a topology change rebuilds it in
// O(triangles log triangles).
#include "engine/physics/MeshCollider.h"

#include "engine/core/Fields.h"

#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "engine/io/JsonText.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsRecords.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <limits>
#include <vector>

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

/// The triangles Bullet reads in place and their tree, with what they were built from.
struct MeshCollider::Built : ColliderShapeData {
  std::uint64_t version = 0;     ///< mesh version of the last build
  std::vector<float> vertices;   ///< x, y, z per vertex
  std::vector<int> indices;      ///< three per triangle
  std::vector<int> scratchIndices;
  Vector3 localMin{0.0f};
  Vector3 localMax{0.0f};
  Vector3 scale{0.0f};  ///< scale of the current scaled shape (0: none)
  std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
  std::unique_ptr<Tree> bvh;
};

MeshCollider::MeshCollider() = default;

MeshCollider::~MeshCollider() = default;

void MeshCollider::sharedMesh(std::shared_ptr<Mesh> mesh) {
  _mesh = std::move(mesh);
  _dirty = true;
}

bool MeshCollider::CopyTriangles(Built& b) {
  // Gather every triangle list into one index buffer, refusing indices outside the mesh.
  const Mesh& mesh = *_mesh;
  const auto vertexCount = static_cast<std::uint32_t>(mesh.vertexCount());
  b.scratchIndices.resize(0);
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    if (mesh.GetTopology(s) != MeshTopology::Triangles) continue;
    const std::vector<uint32_t>& list = mesh.GetIndices(s);
    const size_t whole = list.size() - list.size() % 3;
    for (size_t i = 0; i < whole; ++i) {
      if (list[i] >= vertexCount) {
        Debug::LogError("MeshCollider: mesh " + JsonText::TextExcerpt(mesh.name) +
                        " has a triangle index out of range; no collision shape");
        b.scratchIndices.resize(0);
        return false;
      }
      b.scratchIndices.push_back(static_cast<int>(list[i]));
    }
  }
  return !b.scratchIndices.empty();
}

bool MeshCollider::Build(Built& b) {
  if (!CopyTriangles(b)) {
    b.bvh.reset();
    b.meshInterface.reset();
    return false;
  }
  const std::vector<Vector3>& source = _mesh->vertices();
  const bool sameTopology = b.bvh && b.scratchIndices == b.indices && b.vertices.size() == source.size() * 3;

  // Copy the vertices in place (the buffer Bullet reads) and measure them.
  b.vertices.resize(source.size() * 3);
  Vector3 lo(std::numeric_limits<float>::max());
  Vector3 hi(-std::numeric_limits<float>::max());
  for (size_t i = 0; i < source.size(); ++i) {
    const Vector3& v = source[i];
    b.vertices[3 * i] = v.x;
    b.vertices[3 * i + 1] = v.y;
    b.vertices[3 * i + 2] = v.z;
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  b.localMin = lo;
  b.localMax = hi;

  if (sameTopology) {
    b.bvh->Refit(bt::ToBt(lo), bt::ToBt(hi));
    return true;
  }
  b.indices.swap(b.scratchIndices);
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(b.indices.size() / 3);
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(b.indices.data());
  part.m_triangleIndexStride = 3 * sizeof(int);
  part.m_numVertices = static_cast<int>(source.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(b.vertices.data());
  part.m_vertexStride = 3 * sizeof(float);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  auto meshInterface = std::make_unique<btTriangleIndexVertexArray>();
  meshInterface->addIndexedMesh(part, PHY_INTEGER);
  RetireShape(std::move(b.bvh));
  b.bvh = std::make_unique<Tree>(meshInterface.get(), true, bt::ToBt(lo), bt::ToBt(hi), true);
  b.meshInterface = std::move(meshInterface);
  return true;
}

bool MeshCollider::UpdateShape(const Vector3& scale) {
  // The physics world asks, so there is a record; the buffers and the tree are kept there.
  ColliderRecord& r = *record();
  if (!r.shapeData) r.shapeData = std::make_unique<Built>();
  Built& b = static_cast<Built&>(*r.shapeData);
  const bool hadShape = r.shape != nullptr;
  bool changed = false;
  if (!_mesh) {
    if (b.bvh) {
      RetireShape(std::move(b.bvh));
      b.meshInterface.reset();
    }
    changed = hadShape;
  } else if (_dirty || _mesh->version() != b.version) {
    _dirty = false;
    b.version = _mesh->version();
    const Tree* before = b.bvh.get();
    changed = Build(b) || before != nullptr;
    if (b.bvh.get() != before) b.scale = Vector3(0.0f);  // a new tree needs a new scaled shape
  }
  // A zero scale would divide rays by zero inside Bullet: such a collider has no shape.
  const bool usable = b.bvh && glm::all(glm::greaterThan(glm::abs(scale), Vector3(1e-6f)));
  if (!usable) {
    if (hadShape) ReplaceShape(nullptr);
    b.scale = Vector3(0.0f);
    return changed;
  }
  if (!hadShape || scale != b.scale) {
    b.scale = scale;
    ReplaceShape(std::make_unique<btScaledBvhTriangleMeshShape>(b.bvh.get(), bt::ToBt(scale)));
    return true;
  }
  if (changed) MarkShapeChanged();  // refitted in place
  return changed;
}

Bounds MeshCollider::ComputeBounds(const Pose& pose) const {
  if (!_mesh || _mesh->vertices().empty()) {
    Bounds b;
    b.center = pose.position;
    return b;
  }
  const ColliderRecord* r = record();
  const auto* b = r != nullptr ? static_cast<const Built*>(r->shapeData.get()) : nullptr;
  Vector3 lo(std::numeric_limits<float>::max());
  Vector3 hi(-std::numeric_limits<float>::max());
  if (b != nullptr && b->bvh && !_dirty && _mesh->version() == b->version) {
    lo = b->localMin;
    hi = b->localMax;
  } else {
    // Not built yet for the current data: measure the mesh itself.
    for (const Vector3& v : _mesh->vertices()) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
  }
  const Vector3 localCenter = (lo + hi) * 0.5f * pose.scale;
  const Vector3 half = glm::abs((hi - lo) * 0.5f * pose.scale);
  return RotatedBox(pose.position + pose.rotation * localCenter, pose.rotation, half);
}

void MeshCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
}

}  // namespace sg
