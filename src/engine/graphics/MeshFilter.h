#pragma once
// Holds the mesh a MeshRenderer on the same object draws.
#include "engine/core/Fields.h"
#include <string_view>
#include "engine/core/Component.h"
#include "engine/graphics/Mesh.h"

namespace sg {

class MeshFilter final : public Component {
 public:
  /// The mesh as assigned; other filters may share it.
  const MeshPtr& sharedMesh() const;
  void sharedMesh(MeshPtr mesh);
  /// This object's own mesh: on first access a copy of the shared mesh replaces it, so that
  /// edits do not reach other objects that share the source. Null when there is no mesh.
  const MeshPtr& mesh();
  /// Assigns a mesh that this filter owns (no copy is made on access).
  void mesh(MeshPtr mesh);
  /// Shares a built-in mesh by name ("Cube", "Sphere", ...); scene files store the name.
  void UseBuiltinMesh(std::string_view name);

  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "MeshFilter"; }

 private:
  mutable MeshPtr _mesh;
  std::string _builtinMesh;  ///< name of a built-in mesh ("Cube", "Sphere", ...), loaded on first use
  bool _ownsMesh = false;
};

}  // namespace sg
