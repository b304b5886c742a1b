#pragma once
// The launch scene's one component: replaces the launch scene with the stored level's scene,
// without a fade.
#include "engine/core/Component.h"

namespace sg {

class LaunchController final : public Component {
 public:
  void Awake() override;
  std::string TypeName() const override { return "LaunchController"; }
};

}  // namespace sg
