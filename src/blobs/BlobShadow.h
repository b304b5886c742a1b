#pragma once
// A soft shadow on the ground under the shader-drawn blob, whose spheres the renderer's
// shadow map does not see (the blob is ray-marched inside a bounding mesh). A grid on the
// ground plane darkens with the spheres' field straight above it, and follows a drag.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/graphics/Mesh.h"

#include <vector>

namespace sg {

class Metaball_old;

/// Gives the mesh filter on its object a grid in its local XZ plane, shaded by the spheres
/// of blob; the object stands on the ground, under the blob.
class BlobShadow final : public Component {
 public:
  Ref<Metaball_old> blob;   ///< the spheres that cast the shadow; set in the scene
  float size = 3.0f;        ///< side of the square grid, model units
  int resolution = 32;      ///< grid cells along each side (below 1 reads as 1)
  /// resolution: at most this; beyond it one error line and no grid (each shading pass costs
  /// vertices x spheres).
  static constexpr int kMaxResolution = 256;
  float softness = 0.5f;    ///< how far the shadow of one sphere reaches, model units
  float strength = 0.45f;   ///< opacity where the shadow is deepest (0..1)

  /// Makes the grid and gives it to the mesh filter.
  void Awake() override;
  /// Shades the grid again when a sphere moved.
  void LateUpdate() override;

  std::string TypeName() const override { return "BlobShadow"; }
  void VisitFields(FieldVisitor& v) override;

 private:
  MeshPtr _mesh;
  std::vector<Vector3> _casters;      ///< sphere positions in this object's space, this frame
  std::vector<Vector3> _lastCasters;  ///< as the grid was last shaded
};

}  // namespace sg
