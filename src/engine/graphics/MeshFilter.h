#pragma once
// Holds the mesh a MeshRenderer on the same object draws.
#include "engine/core/Component.h"
#include "engine/graphics/Mesh.h"

namespace sg {

class MeshFilter final : public Component {
 public:
  /// The mesh as assigned; other filters may share it.
  const MeshPtr& sharedMesh() const { return _mesh; }
  void sharedMesh(MeshPtr mesh);
  /// This object's own mesh: on first access a copy of the shared mesh replaces it, so that
  /// edits do not reach other objects that share the source. Null when there is no mesh.
  const MeshPtr& mesh();
  /// Assigns a mesh that this filter owns (no copy is made on access).
  void mesh(MeshPtr mesh);

  std::string TypeName() const override { return "MeshFilter"; }

 private:
  MeshPtr _mesh;
  bool _ownsMesh = false;
};

}  // namespace sg
