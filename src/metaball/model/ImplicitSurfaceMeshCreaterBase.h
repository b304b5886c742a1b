#pragma once
// The base of every component that produces a mesh from an implicit field: the grid and
// threshold settings and the texture projection.
#include "engine/core/Component.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Geometry.h"

namespace sg {

class MetaballUVGuide;

/// Grid, threshold and UV projection settings of a mesh producer; CreateMesh rebuilds.
class ImplicitSurfaceMeshCreaterBase : public Component {
 public:
  float gridSize = 0.2f;  ///< edge length of one sampling grid cell, model units
  /// Ignore gridSize and use automatically determined value by autoGridQuarity
  bool bAutoGridSize = false;
  float autoGridQuarity = 0.2f;        ///< quality of the automatic cell edge, 0.005 to 1
  Ref<MetaballUVGuide> uvProjectNode;  ///< guide of the UV projection; none gives u = x, v = y
  float powerThreshold = 0.15f;        ///< field value at which the surface lies
  bool bReverse = false;               ///< build the surface facing the other way
  /// Sampling box in model space (seeds use it only with bUseFixedBounds).
  Bounds fixedBounds{Vector3(0.0f), Vector3(10.0f)};

  /// Rebuilds the mesh from the current scene; cheap enough to call every frame.
  virtual void CreateMesh() = 0;
  /// The mesh currently shown.
  virtual MeshPtr Mesh() const = 0;
  /// Shows mesh.
  virtual void Mesh(MeshPtr mesh) = 0;

  /// gridSize, but never below the smallest positive float, so that a zero or negative
  /// setting never reaches a builder as a spacing of zero or less.
  float GridSize() const;
  /// The texture projection: a vertex at model position p gets u = (p + offset) . uDir and
  /// v = (p + offset) . vDir.
  void GetUVBaseVector(Vector3& uDir, Vector3& vDir, Vector3& offset) const;

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
