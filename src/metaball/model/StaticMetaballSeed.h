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

  /// Gathers the nodes into a new cluster and builds; a refused build keeps the previous
  /// mesh and per-cell objects, stores and logs the message and removes what it made.
  void CreateMesh() override;
  /// Adds one cell per node below parentNode, depth first in pre-order, also below objects
  /// without a node: at toLocalMtx applied to the offset from the seed (a direction), with
  /// the node's radius, colour and density and the object's name as tag.
  void ConstructCellCluster(MetaballCellCluster& cluster, const Transform& parentNode,
                            const Matrix4x4& toLocalMtx) const;
  /// The cluster of the last build.
  const std::shared_ptr<MetaballCellCluster>& CellCluster() const { return _cellCluster; }

  std::string TypeName() const override { return "StaticMetaballSeed"; }
  void VisitFields(FieldVisitor& v) override;

 private:
  std::shared_ptr<MetaballCellCluster> _cellCluster;
};

}  // namespace sg
