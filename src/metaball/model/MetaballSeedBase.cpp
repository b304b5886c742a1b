/*
 * Turns a seed's node hierarchy into a shown mesh and keeps the per-cell objects below boneRoot in
 * step with it. CreateMesh checks the references, notes boneRoot's children, lets the derived seed
 * build, then acts on the returned message: an empty one removes the old objects, shows the mesh
 * and lists the new ones; otherwise the new objects go. _boneNodes carries the objects from one
 * build to the next, so it is refreshed after the cleanup.
 */
#include "metaball/model/MetaballSeedBase.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Gizmos.h"
#include "metaball/cells/MetaballCellObject.h"
#include "metaball/model/MetaballNode.h"

#include <algorithm>

namespace sg {

void MetaballSeedBase::EnumBoneNodes() {
  _boneNodes.clear();
  if (const Transform* root = boneRoot.get()) EnumerateGameObjects(*root, _boneNodes);
}

void MetaballSeedBase::EnumerateGameObjects(const Transform& parent, std::vector<Ref<SceneObject>>& list) {
  for (const Transform* child : parent.children()) {
    SceneObject& object = child->gameObject();
    // Cleaned-up direct children of boneRoot stay attached until the frame ends; without this test
    // the new list would pick them up again.
    if (!object.IsAlive()) continue;
    list.emplace_back(&object);
    EnumerateGameObjects(*child, list);
  }
}

void MetaballSeedBase::CleanupBoneRoot() {
  const std::vector<Ref<SceneObject>> nodes = std::move(_boneNodes);
  _boneNodes.clear();
  for (const Ref<SceneObject>& node : nodes) {
    SceneObject* object = node.get();
    if (object == nullptr || !object->IsAlive()) continue;
    // A copy, because SetParent changes the list being walked. Detaching first keeps children that
    // are not in the list from going down with their parent.
    const std::vector<Transform*> children = object->transform().children();
    for (Transform* child : children) child->SetParent(nullptr);
    Object::Destroy(object);
  }
}

bool MetaballSeedBase::CanBuild() {
  if (boneRoot && sourceRoot && HasRenderer()) return true;
  _errorMsg = std::string("boneRoot, sourceRoot and ") + RendererFieldName() + " must be set before building";
  ReportError();
  return false;
}

void MetaballSeedBase::CreateMesh() {
  if (!CanBuild()) return;
  const MetaballBuildDef def = BuildDef();
  // Must be taken before BuildCells: FinishBuild tells new objects from old ones by their absence
  // here.
  const std::vector<Transform*> before = BoneRootChildren();
  MeshPtr mesh;
  std::vector<Ref<Transform>> bones;
  std::string message = BuildCells(def, mesh, bones);
  if (!FinishBuild(std::move(message), before)) return;
  ShowMesh(std::move(mesh), std::move(bones));
  EnumBoneNodes();
}

MetaballBuildDef MetaballSeedBase::BuildDef() const {
  MetaballBuildDef def;
  def.powerThreshold = powerThreshold;
  def.gridCellSize = GridSize();
  GetUVBaseVector(def.uDir, def.vDir, def.uvOffset);
  def.bReverse = bReverse;
  if (bUseFixedBounds) def.fixedBounds = fixedBounds;
  def.bAutoGridSize = bAutoGridSize;
  def.autoGridQuarity = autoGridQuarity;
  def.withColor = bUseColor;
  return def;
}

std::vector<Transform*> MetaballSeedBase::BoneRootChildren() const {
  const Transform* root = boneRoot.get();
  return root ? root->children() : std::vector<Transform*>();
}

bool MetaballSeedBase::FinishBuild(std::string message, const std::vector<Transform*>& childrenBefore) {
  _errorMsg = std::move(message);
  if (_errorMsg.empty()) {
    _reportedCause.clear();
    CleanupBoneRoot();
    return true;
  }
  ReportError();
  // The refused build still made its per-cell objects: they are the new children of
  // boneRoot, whole subtrees included.
  std::vector<Transform*> made;
  // Collected first and detached in a second loop, since SetParent alters boneRoot's children.
  for (Transform* child : boneRoot->children())
    if (std::find(childrenBefore.begin(), childrenBefore.end(), child) == childrenBefore.end()) made.push_back(child);
  for (Transform* child : made) {
    child->SetParent(nullptr);
    Object::Destroy(&child->gameObject());
  }
  return false;
}

void MetaballSeedBase::ReportError() {
  // Without a bracket, find gives npos and the whole message is the cause. "Too big (120)" and
  // "Too big (130)" both reduce to "Too big ", so the second is not logged.
  std::string cause = _errorMsg.substr(0, _errorMsg.find('('));
  if (cause == _reportedCause) return;
  _reportedCause = std::move(cause);
  std::string line = "MetaballError : " + _errorMsg;
  std::replace(line.begin(), line.end(), '\n', ' ');
  Debug::LogError(line);
}

void MetaballSeedBase::OnGui() {
  if (!_errorMsg.empty()) DebugOverlay::Label("MetaballError : " + _errorMsg);
}

void MetaballSeedBase::OnDrawGizmos() {
  if (!bUseFixedBounds) return;
  const Color color = Gizmos::color();
  const Matrix4x4 matrix = Gizmos::matrix();
  Gizmos::color(Color::white());
  // The identity matrix draws the box along the world axes: it follows the seed's position but not
  // its rotation or scale.
  Gizmos::matrix(Matrix4x4(1.0f));
  Gizmos::DrawWireCube(transform().position() + fixedBounds.center, fixedBounds.size());
  Gizmos::color(color);
  Gizmos::matrix(matrix);
}

void MetaballSeedBase::VisitFields(FieldVisitor& v) {
  ImplicitSurfaceMeshCreaterBase::VisitFields(v);
  v.Field("boneRoot", boneRoot);
  v.Field("sourceRoot", sourceRoot);
  v.Field("cellObjPrefab", cellObjPrefab);
  v.Field("baseRadius", baseRadius);
  v.Field("bUseFixedBounds", bUseFixedBounds);
  v.Field("bUseColor", bUseColor);
  // CleanupBoneRoot finds the previous build's objects through this list alone; a seed restored
  // without it would leave them in place at its next successful build.
  v.Field("_boneNodes", _boneNodes);
}

}  // namespace sg
