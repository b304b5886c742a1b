#pragma once
// One line of text on the overlay telling the player which keys do what.
#include "engine/core/Component.h"

#include <string>

namespace sg {

class KeyHint final : public Component {
 public:
  std::string text;  ///< shown as one line at the top-left of the overlay

  void OnGui() override;
  std::string TypeName() const override { return "KeyHint"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
