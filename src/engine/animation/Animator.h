#pragma once
// Named boolean parameters that other components set ("EQUIP" on a weapon), and the one
// reaction this engine's animators have: a boolTransforms entry blends a transform between
// an "off" and an "on" local pose while its parameter changes, over transitionTime seconds
// of scaled time with an ease in and out. The pose is written at start and while a blend
// runs only, so other code may move the same transform while the animator rests.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/math/Vector.h"

#include <string>
#include <string_view>
#include <vector>

namespace sg {

class Animator final : public Component {
 public:
  /// A local pose of target that follows a boolean parameter.
  struct BoolTransform {
    std::string parameter;   ///< name of the boolean parameter
    Ref<Transform> target;   ///< the transform moved; none: the animator's own
    Vector3 offPosition{0.0f};
    Quaternion offRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 onPosition{0.0f};
    Quaternion onRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float transitionTime = 0.25f;  ///< seconds from one pose to the other (0: at once)

    float weight = 0.0f;  ///< 0 at the off pose, 1 at the on pose (run-time state, not stored)
    void VisitFields(FieldVisitor& v);
  };

  std::vector<BoolTransform> boolTransforms;

  /// Sets a boolean parameter, making it when it is new.
  void SetBool(std::string_view name, bool value);
  /// The parameter's value; false for a name never set.
  bool GetBool(std::string_view name) const;

  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "Animator"; }

 private:
  struct Parameter {
    std::string name;
    bool value = false;
  };
  void Apply(BoolTransform& b);

  std::vector<Parameter> _parameters;
};

}  // namespace sg
