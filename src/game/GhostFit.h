#pragma once
// Tints a gate's ghost by whether the slime, as it is shaped now, would pass the gate's
// opening: the same judgement (GateShape::Admits on the sensors) the levels are checked
// with. It sits on the ghost and reads the slime's scale, turn and side sensor each frame,
// after the gate run has shaped them.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"

namespace sg {

class GateShape;
class MeshRenderer;
class Transform;

class GhostFit final : public Component {
 public:
  Ref<GateShape> gate;                       ///< the opening the ghost stands in
  Ref<Transform> slime;                      ///< the player's slime
  Ref<Transform> sideSensor;                 ///< the slime's right side sensor (its x follows the deformation)
  Ref<MeshRenderer> body;                    ///< the ghost's body, tinted
  Color fitColor{0.55f, 1.0f, 0.62f, 0.5f};  ///< the slime would pass
  Color missColor{1.0f, 0.32f, 0.3f, 0.5f};  ///< the slime would touch the frame

  /// Whether the slime's current shape passes the opening (false when a field is missing).
  bool fits() const;

  void LateUpdate() override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "GhostFit"; }
};

}  // namespace sg
