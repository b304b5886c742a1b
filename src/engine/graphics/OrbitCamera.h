#pragma once
// Turns its camera object around a target point while the primary pointer drags, and moves
// it nearer or farther with the mouse wheel (the test scene's viewer).
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace sg {

class OrbitCamera final : public Component {
 public:
  Vector3 target{0.0f};
  float distance = 6.0f;   ///< world units
  float yaw = 0.0f;        ///< degrees about world up; 0 looks along +z
  float pitch = 25.0f;     ///< degrees down from the horizon
  float degreesPerPixel = 0.3f;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void LateUpdate() override;
  std::string TypeName() const override { return "OrbitCamera"; }

 private:
  void Place();
  Vector2 _last{0.0f};
  bool _dragging = false;
};

}  // namespace sg
