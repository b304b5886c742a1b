#pragma once
// The fixed plane in which the metaball blobs are dragged: it faces the camera (its normal
// is world back) and lies some distance behind the object along world z. Drag points are
// measured from the camera's own position, not from the ray's origin on the near plane.
#include "engine/math/Geometry.h"

#include <optional>

namespace sg {

class Camera;
class SceneObject;

class DragPlane {
 public:
  /// The plane through objectPosition + (0, 0, offset).
  DragPlane(const Vector3& objectPosition, float offset);

  /// The ray from camera through the pointer's screen position.
  static Ray PointerRay(const Camera& camera);
  /// The object owning the nearest collider of the layer "Metaball" on ray within 10 units,
  /// or null.
  static SceneObject* GrabbedObject(const Ray& ray);
  /// camera position + ray direction x the ray's distance to the plane; none when the plane
  /// does not lie in front of the ray's origin.
  std::optional<Vector3> DragPoint(const Ray& ray, const Camera& camera) const;

 private:
  Plane _plane;
};

}  // namespace sg
