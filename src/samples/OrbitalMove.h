#pragma once
// Moves its object around its parent's origin on a circle about Axis, at a fixed angular
// speed, placed from the time since the program started (not accumulated per frame).
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace sg {

class OrbitalMove final : public Component {
 public:
  Vector3 Axis{0.0f, 1.0f, 0.0f};        ///< rotation axis, parent space
  float Radius = 0.5f;                   ///< parent units
  float AngularVelocityDegrees = 100.0f; ///< degrees per second

  /// The orbit's offset at time 0: perpendicular to Axis, of length Radius; fixed at creation.
  const Vector3& StartPosition() const { return _StartPosition; }

  /// Picks the start offset (cross of Axis with world up when Axis leans more to x than to
  /// y, else with world right) and places the object.
  void Start() override;
  void Update() override;
  std::string TypeName() const override { return "OrbitalMove"; }
  void VisitFields(FieldVisitor& v) override;

 private:
  void Place();
  Vector3 _StartPosition{0.0f};
};

}  // namespace sg
