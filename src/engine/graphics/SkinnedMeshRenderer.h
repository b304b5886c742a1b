#pragma once
// Draws a mesh deformed by bones: each vertex follows up to four bone transforms, weighted,
// through the mesh's bind poses. With bones the mesh is drawn in world space (the
// renderer's own transform does not apply); without bones it is drawn like a MeshRenderer.
#include "engine/core/Object.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"

#include <vector>

namespace sg {

class Transform;

class SkinnedMeshRenderer final : public Renderer {
 public:
  /// One transform per bind pose of the mesh; a missing or destroyed bone holds its bind pose.
  std::vector<Ref<Transform>> bones;
  Ref<Transform> rootBone;
  /// Box around the mesh in the root bone's space.
  Bounds localBounds;

  const MeshPtr& sharedMesh() const { return _mesh; }
  void sharedMesh(MeshPtr mesh) { _mesh = std::move(mesh); }

  /// Bone world matrix times bind pose, one per bind pose of the mesh (the matrices that
  /// carry a mesh vertex to world space). Empty without a mesh or without bones.
  void GetSkinMatrices(std::vector<Matrix4x4>& out) const;

  MeshPtr drawnMesh() const override { return _mesh; }
  Bounds bounds() const override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "SkinnedMeshRenderer"; }

 private:
  MeshPtr _mesh;
};

/// Linear blend skinning on the CPU: positions and normals (when present) of mesh through
/// the skin matrices, into flat arrays reused between calls.
void SkinVertices(const Mesh& mesh, const std::vector<Matrix4x4>& skin, std::vector<Vector3>& positions,
                  std::vector<Vector3>& normals);

}  // namespace sg
