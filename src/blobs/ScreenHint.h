#pragma once
// One line of text at the top of the screen that tells the player what to do.
#include "engine/core/Component.h"

#include <string>

namespace sg {

/// Shows text centred near the top edge of the screen while the object is active.
class ScreenHint final : public Component {
 public:
  std::string text;  ///< the hint, one line

  void OnGui() override;
  std::string TypeName() const override { return "ScreenHint"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
