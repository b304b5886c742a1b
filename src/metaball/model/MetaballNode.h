#pragma once
// One soft sphere of an authored metaball: a node object below a seed's source root, with a
// radius, a colour and an add or carve flag.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Geometry.h"

namespace sg {

class MetaballSeedBase;

/// A node of the metaball hierarchy; each becomes one cell of its seed's build.
class MetaballNode : public Component {
 public:
  float baseRadius = 1.0f;      ///< radius of the node's cell, model units
  bool bSubtract = false;       ///< the node carves instead of adding
  Color baseColor{1, 1, 1, 1};  ///< colour of the node's cell (static seeds only)

  /// -1 when carving, else 1.
  virtual float Density() const { return bSubtract ? -1.0f : 1.0f; }
  /// baseRadius.
  float Radius() const { return baseRadius; }

  /// While selected: a wire sphere where a lone cell meets its seed's threshold (white when
  /// adding, red when carving) and, below a tree seed, a blue bone marker from the parent node.
  void OnDrawGizmosSelected() override;
  std::string TypeName() const override { return "MetaballNode"; }
  void VisitFields(FieldVisitor& v) override;

 private:
  Ref<MetaballSeedBase> _seed;  ///< the seed above; found by the editor drawing
  MeshPtr _boneMesh;            ///< bone marker, made by the editor drawing
};

}  // namespace sg
