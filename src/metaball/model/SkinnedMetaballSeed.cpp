/*
 * Mirrors the node hierarchy as a tree of cells, has the builder mesh it, and binds mesh and bones
 * to the renderer. The base class calls BuildCells first and ShowMesh only after a success, so
 * after a refused build _rootCell is already the new tree while the renderer still shows the old
 * mesh. Both steps use the references unchecked and rely on CanBuild having passed.
 */
#include "metaball/model/SkinnedMetaballSeed.h"

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/math/Matrix.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/cells/MetaballCellObject.h"
#include "metaball/cells/SkinnedMetaballCell.h"
#include "metaball/model/MetaballNode.h"

namespace sg {

MeshPtr SkinnedMetaballSeed::Mesh() const {
  const SkinnedMeshRenderer* renderer = skinnedMesh.get();
  return renderer ? renderer->sharedMesh() : nullptr;
}

void SkinnedMetaballSeed::Mesh(MeshPtr mesh) {
  if (SkinnedMeshRenderer* renderer = skinnedMesh.get()) renderer->sharedMesh(std::move(mesh));
}

std::string SkinnedMetaballSeed::BuildCells(const MetaballBuildDef& def, MeshPtr& out_mesh,
                                            std::vector<Ref<Transform>>& out_bones) {
  // The root cell sits at the plain offset from the seed, unrotated.
  const MetaballNode& root = *sourceRoot;
  _rootCell = SkinnedMetaballCell::Create();
  _rootCell->radius = root.baseRadius;
  _rootCell->tag = root.gameObject().name;
  _rootCell->density = root.Density();
  _rootCell->modelPosition = root.transform().position() - transform().position();
  const Matrix4x4 toLocal = skinnedMesh->transform().worldToLocalMatrix();
  ConstructTree(root.transform(), *_rootCell, toLocal);
  return MetaballBuilder::Instance().CreateMeshWithSkeleton(*_rootCell, *boneRoot, def, out_mesh, out_bones,
                                                            cellObjPrefab.get());
}

void SkinnedMetaballSeed::ShowMesh(MeshPtr mesh, std::vector<Ref<Transform>> bones) {
  // Bones move the vertices anywhere: a fixed box keeps the renderer from being culled.
  const Bounds large(Vector3(0.0f), Vector3(500.0f));
  // Set before the mesh is moved into the renderer below, after which this pointer must not be
  // used.
  mesh->bounds(large);
  skinnedMesh->bones = std::move(bones);
  skinnedMesh->sharedMesh(std::move(mesh));
  skinnedMesh->localBounds = large;
  skinnedMesh->rootBone = boneRoot;
}

void SkinnedMetaballSeed::ConstructTree(const Transform& node, SkinnedMetaballCell& cell,
                                        const Matrix4x4& toLocalMtx) const {
  const Vector3 seedPosition = transform().position();
  for (const Transform* child : node.children()) {
    const MetaballNode* n = child->gameObject().GetComponent<MetaballNode>();
    if (n == nullptr) continue;
    // The seed's position is subtracted first, so only the matrix's rotation and scale may apply.
    // With the seed at x 10, a child at x 12 and an unrotated renderer of scale 2, the cell lands
    // at x 1.
    const Vector3 position = Mat::MultiplyVector(toLocalMtx, child->position() - seedPosition);
    const std::shared_ptr<SkinnedMetaballCell> childCell = cell.AddChild(position, n->baseRadius, 0.0f);
    // Without a cell there is no parent for the nodes below, so the whole branch is left out.
    if (!childCell) continue;
    childCell->tag = child->gameObject().name;
    childCell->density = n->Density();
    ConstructTree(*child, *childCell, toLocalMtx);
  }
}

void SkinnedMetaballSeed::VisitFields(FieldVisitor& v) {
  MetaballSeedBase::VisitFields(v);
  v.Field("skinnedMesh", skinnedMesh);
}

}  // namespace sg
