#pragma once
// Drops a passed gate's frame below the track, fast at first, and hides it, and hides the
// gate's ghost at once (the gate run moves the ghost on to the next gate, but not after the
// last one). It sits on the gate's pass effect, so it starts when the gate run shows that
// effect; the frame lies wholly behind the slime by then, and without it the frame would
// stand between the slime and the following camera until the camera passes it.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace sg {

class SceneObject;

class GateDrop final : public Component {
 public:
  Ref<SceneObject> gate;   ///< the frame to drop (its colliders go with it)
  Ref<SceneObject> ghost;  ///< the gate's ghost, hidden when the gate is passed
  float depth = 10.0f;    ///< world units the frame sinks
  float duration = 0.2f;  ///< seconds of scaled time

  void OnEnable() override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "GateDrop"; }

 private:
  Routine Drop();
};

}  // namespace sg
