#pragma once
// Undo (Z) and redo (Y) of the strokes on a sculpted surface from the keyboard; the mesh
// collider on the surface's object follows.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace sg {

class IncrementalModeling;

class SculptHistoryKeys final : public Component {
 public:
  Ref<IncrementalModeling> surface;  ///< the surface whose strokes are taken back; required

  void Update() override;
  std::string TypeName() const override { return "SculptHistoryKeys"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
