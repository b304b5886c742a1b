#pragma once
// A blob drawn by the "Metaball" shader instead of a mesh: a flat disc of small invisible
// spheres whose positions go to the renderer as shader properties; the player drags one
// sphere at a time in a plane facing the camera and the shader blends the rest.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/graphics/MaterialPropertyBlock.h"

#include <vector>

namespace sg {

class Camera;
class MeshRenderer;
class SceneObject;

/// Makes the sphere disc, feeds "_Positions", "_SphereNum" and "_Radius", drags spheres.
class Metaball_old final : public Component {
 public:
  Ref<Camera> mainCamera;  ///< turns the pointer position into a ray; set in the scene
  /// Radius of the sphere disc and the drag plane's distance behind the object; model units.
  float radius = 0.0f;
  static constexpr float interval = 0.15f;  ///< upper bound of the disc's grid spacing
  static constexpr float size = 0.4f;       ///< uniform scale of each sphere
  /// radius: 0 to this (past about 1.15 the disc has more spheres than the shader draws anyway).
  static constexpr float kMaxRadius = 10.0f;
  MaterialPropertyBlock propBlock;          ///< the renderer's per-object shader values
  Ref<MeshRenderer> meshRenderer;           ///< on the same object; draws the blob
  std::vector<Ref<SceneObject>> sphereList; ///< the spheres, row by row

  /// Finds the renderer, makes the disc and writes the three shader properties.
  void Awake() override;
  /// Starts moveLoop.
  void Start() override;
  /// Fills the disc centred on the world origin, row by row (y outer, x inner), with spheres
  /// on the "Metaball" layer whose centre lies at least 0.2 inside radius. A radius outside 0
  /// to kMaxRadius (or not a number) is refused with one error line and makes none; a disc of
  /// more spheres than the shader draws makes the first ones up to its limit, with one warning.
  void generateSphere();
  /// Writes the current sphere positions to "_Positions" and hands the block over again.
  void updateMetaball();
  /// One pass per physics step for the component's whole life: grab, or drag one sphere.
  Routine moveLoop();
  /// Puts every sphere back where the disc made it and writes the positions again.
  void ResetShape();

  std::string TypeName() const override { return "Metaball_old"; }
  void VisitFields(FieldVisitor& v) override;

 private:
  std::vector<Vector4> _positions;  ///< kept between drag steps
  std::vector<Vector3> _made;       ///< each sphere's position as the disc made it
};

}  // namespace sg
