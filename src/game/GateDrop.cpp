#include "game/GateDrop.h"

#include "anim/SimpleEasing.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace sg {

void GateDrop::OnEnable() {
  if (ghost) ghost->SetActive(false);
  if (gate) StartRoutine(Drop());
}

Routine GateDrop::Drop() {
  // The frame is already a step down in the frame of the pass: the slime has just gone
  // behind it, and the camera would see the frame's face in its place for that frame.
  constexpr float kFirstStep = 0.35f;  ///< of depth
  const Vector3 start = gate->transform().localPosition();
  co_await SimpleEasing::WaitForEasing(
      [this, start](float s) {
        const float dropped = kFirstStep + (1.0f - kFirstStep) * s;
        if (gate) gate->transform().localPosition(start - Vector3(0.0f, depth * dropped, 0.0f));
      },
      duration, SimpleEasing::QuadOut, false);
  if (gate) gate->SetActive(false);
}

void GateDrop::VisitFields(FieldVisitor& v) {
  v.Field("gate", gate);
  v.Field("ghost", ghost);
  v.Field("depth", depth);
  v.Field("duration", duration);
}

}  // namespace sg
