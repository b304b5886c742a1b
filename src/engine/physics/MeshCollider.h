#pragma once
// A collider made of a mesh's triangles (every triangle submesh; line submeshes are skipped),
// in the object's local space and scaled by the object's scale along each axis. The surface
// has no inside: a ray or shape hits it from either side.
//
// The shape is brought up to date before the next physics step or query when sharedMesh is
// assigned (again) or the mesh's version changed. With the same triangles and vertex count
// the tree is refitted in place (vertex edits, the common case of a deforming mesh);
// otherwise it is rebuilt. A mesh collider never joins a rigid body's simulated shape: with a
// Rigidbody it still follows its transform, as an obstacle moved by code. Two mesh colliders
// never touch each other (a mesh trigger does not see another mesh).
// A mesh with a triangle index outside its vertices gives no shape and one error line.
#include "engine/physics/Collider.h"

#include <memory>

namespace sg {

class Mesh;

class MeshCollider : public Collider {
 public:
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "MeshCollider"; }
  MeshCollider();
  ~MeshCollider() override;

  const std::shared_ptr<Mesh>& sharedMesh() const { return _mesh; }
  /// Takes the mesh as the collision shape; assigning the same mesh again picks up its current
  /// vertices and triangles.
  void sharedMesh(std::shared_ptr<Mesh> mesh);

 protected:
  bool UpdateShape(const Vector3& scale) override;
  Bounds ComputeBounds(const Pose& pose) const override;
  bool canJoinBody() const override { return false; }

 private:
  class Tree;
  struct Built;
  /// Copies the mesh into the shape buffers: refits or rebuilds the tree. False when the mesh
  /// gives no usable triangles.
  bool Build(Built& b);
  bool CopyTriangles(Built& b);

  std::shared_ptr<Mesh> _mesh;
  bool _dirty = true;  ///< assigned since the last build
};

}  // namespace sg
