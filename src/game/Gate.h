#pragma once
// Marks a gate of a level: the object whose z the gate run compares with the slime's.
#include "engine/core/Component.h"

namespace sg {

class Gate final : public Component {
 public:
  std::string TypeName() const override { return "Gate"; }
};

}  // namespace sg
