#pragma once
// A labelled place in a scene with links to other objects. It holds data only: tools,
// sample scenes and tests read it; it has no behaviour of its own.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/math/Geometry.h"

namespace sg {

class SceneObject;
class Transform;

class Marker final : public Component {
 public:
  std::string label;
  Color color = Color::white();
  Ref<Transform> target;                ///< what this place points at
  Ref<Marker> next;                     ///< the next marker of a chain
  std::vector<Ref<SceneObject>> links;  ///< other objects that belong to this place
  ObjectTemplate spawn;                 ///< a template that goes with this place

  std::string TypeName() const override { return "Marker"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
