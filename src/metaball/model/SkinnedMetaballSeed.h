#pragma once
// The seed of a skinned metaball mesh: the nodes below the source root become a cell tree
// (one bone per cell) and the mesh goes to a skinned mesh renderer.
#include "metaball/model/MetaballSeedBase.h"

#include <memory>

namespace sg {

class SkinnedMeshRenderer;
class SkinnedMetaballCell;

/// Builds a cell tree from the nodes and a skinned mesh with its bones for skinnedMesh.
class SkinnedMetaballSeed final : public MetaballSeedBase {
 public:
  Ref<SkinnedMeshRenderer> skinnedMesh;  ///< shows the mesh; required

  bool IsTreeShape() const override { return true; }
  /// The renderer's shared mesh.
  MeshPtr Mesh() const override;
  void Mesh(MeshPtr mesh) override;

  /// Adds a child cell to cell for every child of node that carries a node (a child without
  /// one is left out with everything below it), at toLocalMtx applied to the offset from the
  /// seed (a direction), then recurses.
  void ConstructTree(const Transform& node, SkinnedMetaballCell& cell, const Matrix4x4& toLocalMtx) const;
  /// The tree of the last build.
  const std::shared_ptr<SkinnedMetaballCell>& RootCell() const { return _rootCell; }

  std::string TypeName() const override { return "SkinnedMetaballSeed"; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  const char* RendererFieldName() const override { return "skinnedMesh"; }
  bool HasRenderer() const override { return static_cast<bool>(skinnedMesh); }
  /// A new tree from the nodes, built into a skinned mesh with one bone per cell.
  std::string BuildCells(const MetaballBuildDef& def, MeshPtr& out_mesh,
                         std::vector<Ref<Transform>>& out_bones) override;
  void ShowMesh(MeshPtr mesh, std::vector<Ref<Transform>> bones) override;

 private:
  std::shared_ptr<SkinnedMetaballCell> _rootCell;
};

}  // namespace sg
