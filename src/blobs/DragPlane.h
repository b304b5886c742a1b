#pragma once
// The grab and drag of one object by the pointer, shared by the metaball blobs. Objects are
// grabbed by a ray on the layer "Metaball" (10 units at most) and dragged in a fixed plane
// that faces the camera (normal world back), some distance behind the blob along world z.
// Drag points are the camera's own position plus the ray direction times the ray's distance
// to the plane (not the ray's origin on the near plane).
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"

#include <optional>

namespace sg {

class Camera;
class SceneObject;

class DragPlane {
 public:
  /// What a pass of a held drag gives: the object and the drag point's move since the last pass.
  struct Step {
    SceneObject* held = nullptr;
    Vector3 diff{0.0f};
  };
  /// May the object hit by the grab ray be held?
  using GrabTest = bool (*)(const SceneObject& hit);

  /// The plane through blobPosition + (0, 0, offset).
  DragPlane(const Vector3& blobPosition, float offset);

  /// One pass of a drag routine. Button up: drops what is held. Button held and nothing
  /// held: on a grab-ray hit and a plane hit in front, takes the drag point, then holds the
  /// object if canGrab allows. Holding: on a plane hit, the step since the last drag point.
  std::optional<Step> Pass(const Camera* camera, GrabTest canGrab);
  /// The object held, or null.
  SceneObject* held() const { return _touchObj.get(); }

 private:
  std::optional<Vector3> DragPoint(const Ray& ray, const Camera& camera) const;

  Plane _plane;
  Ref<SceneObject> _touchObj;
  Vector3 _prevPos{0.0f};
};

}  // namespace sg
