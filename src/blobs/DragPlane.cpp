/*
 * Pass is a small state machine driven by the left button: a grab stores the object and its drag
 * point, and later passes return the difference from the stored point.
 */
#include "blobs/DragPlane.h"

#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Camera.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace sg {
namespace {

const Vector3 kBack(0.0f, 0.0f, -1.0f);
constexpr float kGrabRayLength = 10.0f;

}  // namespace

DragPlane::DragPlane(const Vector3& blobPosition, float offset) : _plane(kBack, blobPosition - kBack * offset) {}

std::optional<DragPlane::Step> DragPlane::Pass(const Camera* camera, GrabTest canGrab) {
  if (!Input::GetMouseButton(0)) {
    _touchObj = nullptr;
    return std::nullopt;
  }
  if (camera == nullptr) return std::nullopt;
  const Ray ray = camera->ScreenPointToRay(Input::mousePosition());
  if (!_touchObj) {
    RaycastHit hit;
    if (!Physics::Raycast(ray, hit, kGrabRayLength, LayerMask::GetMask({"Metaball"}))) return std::nullopt;
    const std::optional<Vector3> p = DragPoint(ray, *camera);
    if (!p) return std::nullopt;
    // Stored before the object is held, so the first step starts from the grab point and nothing
    // jumps. A refused object is tested again on the next pass.
    _prevPos = *p;
    SceneObject& object = hit.collider->gameObject();
    if (canGrab == nullptr || canGrab(object)) _touchObj = &object;
    return std::nullopt;
  }
  const std::optional<Vector3> p = DragPoint(ray, *camera);
  // A missed plane keeps both the hold and _prevPos, so the next hit returns the whole move since
  // the last good point.
  if (!p) return std::nullopt;
  const Step step{_touchObj.get(), *p - _prevPos};
  _prevPos = *p;
  return step;
}

std::optional<Vector3> DragPlane::DragPoint(const Ray& ray, const Camera& camera) const {
  const std::optional<float> t = _plane.Raycast(ray);
  if (!t) return std::nullopt;
  return camera.transform().position() + ray.direction * *t;
}

}  // namespace sg
