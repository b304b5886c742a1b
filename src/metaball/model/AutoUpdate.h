#pragma once
// Rebuilds the mesh of the producer on the same object every frame.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace sg {

class ImplicitSurfaceMeshCreaterBase;

/// Calls CreateMesh of its object's mesh producer once per frame.
class AutoUpdate final : public Component {
 public:
  /// Finds the producer on this object.
  void Awake() override;
  /// Looks again for a producer added after this component; logs one error when there is none.
  void Start() override;
  void Update() override;
  /// An ImplicitSurfaceMeshCreaterBase (abstract: one must be added before this component).
  const RequiredCompanion* requiredCompanion() const override;

  std::string TypeName() const override { return "AutoUpdate"; }

 private:
  Ref<ImplicitSurfaceMeshCreaterBase> _surface;
};

}  // namespace sg
