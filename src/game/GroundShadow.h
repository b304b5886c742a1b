#pragma once
// A soft round shadow on the track under a target: follows the target's x and z at a fixed
// height and widens with the target's footprint (its x scale, or its height once turned on
// its side). The object's own mesh draws it (a flattened sphere, dark and see-through).
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace sg {

class Transform;

class GroundShadow final : public Component {
 public:
  Ref<Transform> target;
  float groundY = 0.02f;     ///< world height of the shadow
  float width = 1.9f;        ///< world size across at the target's rest shape
  float length = 1.3f;       ///< world size along z
  float fadeHeight = 3.0f;   ///< the shadow is gone once the target is this far below its start

  void LateUpdate() override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "GroundShadow"; }

 private:
  float _startY = 0.0f;
  bool _started = false;
};

}  // namespace sg
