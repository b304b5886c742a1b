/*
 * Flattens the node hierarchy into one cluster of cells, has the builder mesh it, and puts the
 * result in the mesh filter. BuildCells replaces _cellCluster before the outcome is known, while
 * ShowMesh runs only after a success, so a refused build leaves the old mesh showing.
 */
#include "metaball/model/StaticMetaballSeed.h"

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Matrix.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/cells/MetaballCellCluster.h"
#include "metaball/cells/MetaballCellObject.h"
#include "metaball/model/MetaballNode.h"

namespace sg {

MeshPtr StaticMetaballSeed::Mesh() const {
  const MeshFilter* filter = meshFilter.get();
  return filter ? filter->sharedMesh() : nullptr;
}

void StaticMetaballSeed::Mesh(MeshPtr mesh) {
  if (MeshFilter* filter = meshFilter.get()) filter->sharedMesh(std::move(mesh));
}

std::string StaticMetaballSeed::BuildCells(const MetaballBuildDef& def, MeshPtr& out_mesh,
                                           std::vector<Ref<Transform>>& /*out_bones*/) {
  _cellCluster = std::make_shared<MetaballCellCluster>();
  const Matrix4x4 toLocal = meshFilter->transform().worldToLocalMatrix();
  // The walk starts with the children of sourceRoot, so a node on the source root itself gives no
  // cell.
  ConstructCellCluster(*_cellCluster, sourceRoot->transform(), toLocal);
  return MetaballBuilder::Instance().CreateMesh(*_cellCluster, *boneRoot, def, out_mesh, cellObjPrefab.get());
}

void StaticMetaballSeed::ShowMesh(MeshPtr mesh, std::vector<Ref<Transform>> /*bones*/) {
  mesh->RecalculateBounds();
  meshFilter->sharedMesh(std::move(mesh));
}

void StaticMetaballSeed::ConstructCellCluster(MetaballCellCluster& cluster, const Transform& parentNode,
                                              const Matrix4x4& toLocalMtx) const {
  const Vector3 seedPosition = transform().position();
  for (const Transform* child : parentNode.children()) {
    if (const MetaballNode* node = child->gameObject().GetComponent<MetaballNode>()) {
      // An offset from the seed, turned and scaled but not moved by the matrix: a node at x 4 and
      // a seed at x 1 give x 3 under an unrotated, unscaled filter.
      const Vector3 position = Mat::MultiplyVector(toLocalMtx, child->position() - seedPosition);
      if (auto cell = cluster.AddCell(position, 0.0f, node->baseRadius, node->baseColor, child->gameObject().name)) {
        // Skipped when AddCell returns no cell; the objects below are still visited.
        cell->density = node->Density();
      }
    }
    ConstructCellCluster(cluster, *child, toLocalMtx);
  }
}

void StaticMetaballSeed::VisitFields(FieldVisitor& v) {
  MetaballSeedBase::VisitFields(v);
  v.Field("meshFilter", meshFilter);
}

}  // namespace sg
