#pragma once
// Put on a spawned effect: removes the effect's object once its particle system's cycle is over.
#include "engine/core/Component.h"

namespace sg {

class HitPSControl final : public Component {
 public:
  /// Schedules the object's destruction after the duration of the particle system on it.
  void Start() override;
  std::string TypeName() const override { return "HitPSControl"; }
};

}  // namespace sg
