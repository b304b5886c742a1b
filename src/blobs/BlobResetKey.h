#pragma once
// The R key puts the touch blob on its object back into its rest shape (the dents of a jelly,
// the dragged nodes or spheres of a metaball), which nothing else ever undoes.
#include "engine/core/Component.h"

namespace sg {

class BlobResetKey final : public Component {
 public:
  /// On R: resets the Slime, Metaball or Metaball_old on the same object.
  void Update() override;
  std::string TypeName() const override { return "BlobResetKey"; }
  void VisitFields(FieldVisitor&) override {}
};

}  // namespace sg
