#pragma once
// Builds the mesh of the producer on the same object once, before the first frame, so that a
// blob rebuilt only while it is dragged shows from the start.
#include "engine/core/Component.h"

namespace sg {

/// Calls CreateMesh of its object's mesh producer once.
class CreateMeshOnStart final : public Component {
 public:
  void Start() override;
  std::string TypeName() const override { return "CreateMeshOnStart"; }
};

}  // namespace sg
