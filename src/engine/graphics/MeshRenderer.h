#pragma once
// Draws the mesh of the MeshFilter on the same object with the object's transform.
#include "engine/graphics/Renderer.h"

namespace sg {

class MeshRenderer final : public Renderer {
 public:
  Mesh* drawnMesh() const override;
  Bounds bounds() const override;
  std::string TypeName() const override { return "MeshRenderer"; }
};

}  // namespace sg
