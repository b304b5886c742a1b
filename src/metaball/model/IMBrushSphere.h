#pragma once
// A sphere brush: a stroke of its radius at its own transform.
#include "metaball/model/IMBrush.h"

namespace sg {

class IMBrushSphere final : public IMBrush {
 public:
  float radius = 1.0f;  ///< brush-local units

  std::string TypeName() const override { return "IMBrushSphere"; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  void DoDraw() override;
  void DrawShape(bool atThreshold) const override;
};

}  // namespace sg
