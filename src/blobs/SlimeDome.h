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
  float baseRadius = 0.9f;  ///< radius of the rim on the XY plane, model units
  float height = 1.2f;      ///< apex distance from the plane, model units (above baseRadius)
  int rings = 12;           ///< rings from the apex (excluded) to the rim (included)
  int segments = 48;        ///< meridians

  void Awake() override;
  /// The dome as a mesh with smooth normals: the apex first, then the rings from the apex
  /// outward, each from the +x meridian turning toward +y.
  static MeshPtr Build(float baseRadius, float height, int rings, int segments);

  std::string TypeName() const override { return "SlimeDome"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
