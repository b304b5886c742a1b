#pragma once
// The seed of a plain metaball mesh: every node below the source root becomes one cell of a
// flat cluster, and the mesh goes to a mesh filter.
#include "metaball/model/MetaballSeedBase.h"

#include <memory>

namespace sg {

class MeshFilter;
class MetaballCellCluster;

/// Builds a flat cell cluster from the nodes and a plain mesh for meshFilter.
class StaticMetaballSeed final : public MetaballSeedBase {
 public:
  Ref<MeshFilter> meshFilter;  ///< shows the mesh; required

  bool IsTreeShape() const override { return false; }
  /// The filter's shared mesh.
  MeshPtr Mesh() const override;
  void Mesh(MeshPtr mesh) override;

  /// Adds one cell per node below parentNode, depth first in pre-order, also below objects
  /// without a node: at toLocalMtx applied to the offset from the seed (a direction), with
  /// the node's radius, colour and density and the object's name as tag.
  void ConstructCellCluster(MetaballCellCluster& cluster, const Transform& parentNode,
                            const Matrix4x4& toLocalMtx) const;
  /// The cluster of the last build.
  const std::shared_ptr<MetaballCellCluster>& CellCluster() const { return _cellCluster; }

  std::string TypeName() const override { return "StaticMetaballSeed"; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  const char* RendererFieldName() const override { return "meshFilter"; }
  bool HasRenderer() const override { return static_cast<bool>(meshFilter); }
  /// A new cluster from the nodes, built into a plain mesh.
  std::string BuildCells(const MetaballBuildDef& def, MeshPtr& out_mesh,
                         std::vector<Ref<Transform>>& out_bones) override;
  void ShowMesh(MeshPtr mesh, std::vector<Ref<Transform>> bones) override;

 private:
  std::shared_ptr<MetaballCellCluster> _cellCluster;
};

}  // namespace sg
