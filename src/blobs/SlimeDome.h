#pragma once
// The jelly slime's mesh: a dome over the XY plane bulging toward -z, made of rings between
// its apex on the z axis and its rim on the plane. Each meridian's vertices lie on one ray
// from the base in XY and come closer to the origin toward the rim (the dome is taller than
// it is wide), so the rim anchors the jelly and every other vertex has an inward neighbour.
#include "engine/core/Component.h"
#include "engine/graphics/Mesh.h"

namespace sg {

/// Gives the mesh filter and mesh collider on its object a new dome mesh when it comes alive.
class SlimeDome final : public Component {
 public:
  // Field limits (the jelly's inward-neighbour search is quadratic in the vertices): a dome
  // beyond them is refused with one error line and no mesh is made.
  static constexpr int kMaxRings = 64;      ///< rings: at most this (below 1 reads as 1)
  static constexpr int kMaxSegments = 128;  ///< segments: at most this (below 3 reads as 3)

  float baseRadius = 0.9f;  ///< radius of the rim on the XY plane, model units
  float height = 1.2f;      ///< apex distance from the plane, model units (above baseRadius)
  int rings = 12;           ///< rings from the apex (excluded) to the rim (included)
  int segments = 48;        ///< meridians

  /// Builds the dome (when rings and segments are within their limits) and hands it over.
  void Awake() override;
  /// The dome as a mesh with smooth normals: the apex first, then the rings from the apex
  /// outward, each from the +x meridian turning toward +y. Null beyond the limits.
  static MeshPtr Build(float baseRadius, float height, int rings, int segments);

  std::string TypeName() const override { return "SlimeDome"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
