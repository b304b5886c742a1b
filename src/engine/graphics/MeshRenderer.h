#pragma once
// Draws the mesh of the MeshFilter on the same object with the object's transform.
#include "engine/graphics/Renderer.h"

namespace sg {

class MeshRenderer final : public Renderer {
 public:
  MeshPtr drawnMesh() const override;
  Bounds bounds() const override;
  std::string TypeName() const override { return "MeshRenderer"; }
};

}  // namespace sg
