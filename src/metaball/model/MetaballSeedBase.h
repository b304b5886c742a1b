#pragma once
// The base of the components that turn a hierarchy of MetaballNode objects into cells and
// hand them to the mesh builder: the node root, the parent of the per-cell objects, the
// cell object template and the bookkeeping of the objects a build made.
#include "engine/core/Object.h"
#include "metaball/builder/MetaballBuildDef.h"
#include "metaball/model/ImplicitSurfaceMeshCreaterBase.h"

#include <string>
#include <vector>

namespace sg {

class MetaballCellObject;
class MetaballNode;
class SceneObject;
class Transform;

/// Cells from a node hierarchy, one object per cell below boneRoot, and the build's message.
class MetaballSeedBase : public ImplicitSurfaceMeshCreaterBase {
 public:
  Ref<Transform> boneRoot;                ///< parent of the per-cell objects; required
  Ref<MetaballNode> sourceRoot;           ///< root of the node hierarchy; required
  Ref<MetaballCellObject> cellObjPrefab;  ///< template cloned once per cell; optional
  float baseRadius = 1.0f;                ///< kept for scenes; no build reads it
  bool bUseFixedBounds = false;           ///< sample inside fixedBounds instead of the cells' box
  bool bUseColor = true;                  ///< ask the builder for vertex colours

  /// True for seeds that build a cell tree and a skinned mesh.
  virtual bool IsTreeShape() const = 0;

  /// Gathers the nodes into new cells and builds; a refused build keeps the previous mesh
  /// and per-cell objects (and the bones a skinned mesh is bound to), stores and logs the
  /// message and removes what it made.
  void CreateMesh() override;

  /// The builder's message of the last build; empty after a success.
  const std::string& ErrorMsg() const { return _errorMsg; }
  /// Every object below boneRoot after the last successful build.
  const std::vector<Ref<SceneObject>>& BoneNodes() const { return _boneNodes; }

  /// Lists every object below boneRoot (not boneRoot itself) in the bone node list.
  void EnumBoneNodes();
  /// Appends every object below parent, depth first in pre-order; objects already being
  /// destroyed are left out with everything below them.
  static void EnumerateGameObjects(const Transform& parent, std::vector<Ref<SceneObject>>& list);
  /// Destroys every listed object that still exists, after moving its children to the top
  /// level of the scene (destruction completes at the end of the frame).
  void CleanupBoneRoot();

  /// The label "MetaballError : " with the message while the last build failed.
  void OnGui() override;
  /// The sampling box as a white wire box when bUseFixedBounds is set.
  void OnDrawGizmos() override;
  void VisitFields(FieldVisitor& v) override;

 protected:
  /// Name of the field that shows the mesh, for the message of a build that cannot start.
  virtual const char* RendererFieldName() const = 0;
  /// Whether the field that shows the mesh is set.
  virtual bool HasRenderer() const = 0;
  /// Gathers the cells and runs the builder with def below boneRoot; out_bones only for trees.
  virtual std::string BuildCells(const MetaballBuildDef& def, MeshPtr& out_mesh,
                                 std::vector<Ref<Transform>>& out_bones) = 0;
  /// Shows the mesh of a successful build (bound to bones for trees).
  virtual void ShowMesh(MeshPtr mesh, std::vector<Ref<Transform>> bones) = 0;

  /// Checks the required references; otherwise stores and logs a message and returns false.
  bool CanBuild();
  /// The builder's settings from this seed's fields.
  MetaballBuildDef BuildDef() const;
  /// Direct children of boneRoot right before a build.
  std::vector<Transform*> BoneRootChildren() const;
  /// Settles a build: stores message; on failure logs it and destroys the objects the build
  /// placed below boneRoot (the previous build's objects stay, as does the previous mesh);
  /// on success destroys the previous build's objects. True on success.
  bool FinishBuild(std::string message, const std::vector<Transform*>& childrenBefore);
  /// Logs a refused build's message as one line, unless the build before was refused for the
  /// same cause (the message up to its figures in brackets): a seed rebuilt on every shot or
  /// frame says it once, until a build succeeds or the cause changes.
  void ReportError();

  std::string _errorMsg;
  std::string _reportedCause;  ///< of the last refused build that was logged; empty after a success
  std::vector<Ref<SceneObject>> _boneNodes;
};

}  // namespace sg
