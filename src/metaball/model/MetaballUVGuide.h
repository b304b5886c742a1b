#pragma once
// The node that gives a mesh producer its texture projection: its right and up axes are the
// u and v directions, its local position the UV origin.
#include "engine/core/Component.h"

namespace sg {

/// Directions and scales of a UV projection; no behaviour of its own.
class MetaballUVGuide final : public Component {
 public:
  float uScale = 1.0f;  ///< model units covered by one unit of u
  float vScale = 1.0f;  ///< model units covered by one unit of v

  /// One UV tile as a white wire box in the guide's frame.
  void OnDrawGizmosSelected() override;
  std::string TypeName() const override { return "MetaballUVGuide"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
