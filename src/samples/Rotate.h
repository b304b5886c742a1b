#pragma once
// Spins its object about its local z axis.
#include "engine/core/Component.h"

namespace sg {

class Rotate final : public Component {
 public:
  float speed = 1.0f;  ///< degrees per second

  void Update() override;
  std::string TypeName() const override { return "Rotate"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
