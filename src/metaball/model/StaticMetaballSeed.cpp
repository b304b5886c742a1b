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

void StaticMetaballSeed::CreateMesh() {
  if (!CanBuild("meshFilter", static_cast<bool>(meshFilter))) return;
  _cellCluster = std::make_shared<MetaballCellCluster>();
  const Matrix4x4 toLocal = meshFilter->transform().worldToLocalMatrix();
  ConstructCellCluster(*_cellCluster, sourceRoot->transform(), toLocal);
  Vector3 uDir, vDir, offset;
  GetUVBaseVector(uDir, vDir, offset);

  const std::vector<Transform*> before = BoneRootChildren();
  MeshPtr mesh;
  std::string message = MetaballBuilder::Instance().CreateMesh(
      *_cellCluster, *boneRoot, powerThreshold, GridSize(), uDir, vDir, offset, mesh, cellObjPrefab.get(), bReverse,
      BuildBounds(), bAutoGridSize, autoGridQuarity, bUseColor);
  if (!FinishBuild(std::move(message), before)) return;
  mesh->RecalculateBounds();
  meshFilter->sharedMesh(std::move(mesh));
  EnumBoneNodes();
}

void StaticMetaballSeed::ConstructCellCluster(MetaballCellCluster& cluster, const Transform& parentNode,
                                              const Matrix4x4& toLocalMtx) const {
  const Vector3 seedPosition = transform().position();
  for (const Transform* child : parentNode.children()) {
    if (const MetaballNode* node = child->gameObject().GetComponent<MetaballNode>()) {
      const Vector3 position = Mat::MultiplyVector(toLocalMtx, child->position() - seedPosition);
      if (auto cell = cluster.AddCell(position, 0.0f, node->baseRadius, node->baseColor, child->gameObject().name)) {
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
