#pragma once
// A brush placed in the scene: applies one stroke to the nearest IncrementalModeling at or
// above its object whenever Draw is called (by a weapon, a tool, or the "Draw" command).
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace sg {

class IncrementalModeling;

/// Base of the scene brushes: the surface, the soft edge and the add or remove flag.
class IMBrush : public Component {
 public:
  Ref<IncrementalModeling> im;  ///< the surface; found on first use when unset
  float fadeRadius = 0.2f;      ///< soft-edge width of the stroke, brush-local units
  bool bSubtract = false;       ///< remove power instead of adding

  /// -1 when subtracting, else 1.
  float PowerScale() const { return bSubtract ? -1.0f : 1.0f; }
  /// The brush shape in green and, when im is known, in white (adding) or red (subtracting)
  /// the shape at which a single stroke on an empty map reaches im's threshold; brush frame.
  void OnDrawGizmosSelected() override;
  /// Applies this brush's stroke to im (looked up on this object and its ancestors when
  /// unset); logs an error and changes nothing when there is none.
  void Draw();

  void VisitFields(FieldVisitor& v) override;

 protected:
  /// Makes the stroke on im, which is set.
  virtual void DoDraw() = 0;
  /// Draws the shape as a wire gizmo, or shrunk to where it reaches the threshold.
  virtual void DrawShape(bool atThreshold) const = 0;
  /// Where a single stroke on an empty map reaches im's threshold: size lerped towards
  /// size - fadeRadius by the threshold.
  float ThresholdSize(float size) const;
};

}  // namespace sg
