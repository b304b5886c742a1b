#pragma once
// Keeps its object at the offset from a target it had at creation, once per physics step;
// the rotation is left alone.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"

namespace sg {

class SceneObject;

class FarCamera final : public Component {
 public:
  Ref<SceneObject> target;  ///< the object followed; required

  /// Own position minus the target's, as taken at creation.
  const Vector3& RelativePosition() const { return _relativePosition; }

  void Start() override;
  void FixedUpdate() override;
  std::string TypeName() const override { return "FarCamera"; }
  void VisitFields(FieldVisitor& v) override;

 private:
  Vector3 _relativePosition{0.0f};
};

}  // namespace sg
