#pragma once
// Puts a walker that has fallen out of the world back where it started: a player who digs
// through the floor of a sculpted dungeon, or undoes it away, would otherwise fall for ever.
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace sg {

class OutOfWorldReset final : public Component {
 public:
  float floorY = -20.0f;  ///< world height below which the object is put back; model units

  /// Takes the start position.
  void Start() override;
  /// Below floorY: back to the start position.
  void LateUpdate() override;
  std::string TypeName() const override { return "OutOfWorldReset"; }
  void VisitFields(FieldVisitor& v) override;

 private:
  Vector3 _start{0.0f};
};

}  // namespace sg
