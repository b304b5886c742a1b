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

DragPlane::DragPlane(const Vector3& objectPosition, float offset) : _plane(kBack, objectPosition - kBack * offset) {}

Ray DragPlane::PointerRay(const Camera& camera) { return camera.ScreenPointToRay(Input::mousePosition()); }

SceneObject* DragPlane::GrabbedObject(const Ray& ray) {
  RaycastHit hit;
  if (!Physics::Raycast(ray, hit, kGrabRayLength, LayerMask::GetMask({"Metaball"}))) return nullptr;
  return &hit.collider->gameObject();
}

std::optional<Vector3> DragPlane::DragPoint(const Ray& ray, const Camera& camera) const {
  const std::optional<float> t = _plane.Raycast(ray);
  if (!t) return std::nullopt;
  return camera.transform().position() + ray.direction * *t;
}

}  // namespace sg
