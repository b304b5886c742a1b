#pragma once
// A box brush: a stroke of its half sizes at its own transform.
#include "metaball/model/IMBrush.h"
#include "engine/math/Vector.h"

namespace sg {

class IMBrushBox final : public IMBrush {
 public:
  Vector3 extents{1.0f, 1.0f, 1.0f};  ///< half sizes, brush-local units

  std::string TypeName() const override { return "IMBrushBox"; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  void DoDraw() override;
  void DrawShape(bool atThreshold) const override;
};

}  // namespace sg
