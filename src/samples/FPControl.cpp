#include "samples/FPControl.h"

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "metaball/model/Utils.h"
#include "samples/DungeonControl.h"

#include <cmath>

namespace sg {

void FPControl::Start() {
  // The view step turns the camera towards (cos phi cos theta, sin phi, cos phi sin theta):
  // reading the angles back from its direction keeps the first frame where it was.
  if (Camera* camera = myCamera.get()) {
    const Vector3 f = camera->transform().forward();
    _phi = std::asin(Mathf::Clamp(f.y, -1.0f, 1.0f));
    _theta = std::atan2(f.z, f.x);
  }
  const Vector3 pointer = Input::mousePosition();
  _mx = pointer.x;
  _my = pointer.y;
}

void FPControl::OnDisable() { Input::current().capturePointer = false; }

void FPControl::Update() {
  // Asked every frame, so that a scene switch that tears down another walker keeps it.
  Input::current().capturePointer = true;
  const float h = Input::GetAxis("Horizontal");
  const float v = Input::GetAxis("Vertical");
  const Vector3 pointer = Input::mousePosition();
  const float dx = pointer.x - _mx;
  const float dy = pointer.y - _my;
  _mx = pointer.x;
  _my = pointer.y;

  Camera* camera = myCamera.get();
  if (camera == nullptr) return;
  Transform& view = camera->transform();
  Vector3 forward = view.forward();
  forward.y = 0.0f;
  forward = Vec::Normalized(forward);
  const Vector3 right = Vec::Cross(Vec3::up, forward);
  // The player always sinks; the controller stops it on the ground.
  constexpr float kSinkSpeed = 3.0f;
  if (CharacterController* walker = cc.get())
    walker->Move((Vec3::down * kSinkSpeed + walkSpeed * (v * forward + h * right)) * Time::deltaTime());

  _theta -= dx * rotSpeed;
  if (_theta > Mathf::PI)
    _theta -= 2.0f * Mathf::PI;
  else if (_theta <= -Mathf::PI)
    _theta += 2.0f * Mathf::PI;
  _phi = Mathf::Clamp(_phi + dy * rotSpeed, -1.0f, 1.0f);
  const float c = std::cos(_phi);
  view.LookAt(view.position() + Vector3(c * std::cos(_theta), std::sin(_phi), c * std::sin(_theta)), Vec3::up);

  if (Input::GetKeyDown(KeyCode::Space)) Shoot();
}

bool FPControl::AimAtScreenCentre(RaycastHit& hit) const {
  const Camera* camera = myCamera.get();
  if (camera == nullptr) return false;
  const Vector3 centre(static_cast<float>(camera->pixelWidth()) * 0.5f,
                       static_cast<float>(camera->pixelHeight()) * 0.5f, 0.0f);
  return Physics::Raycast(camera->ScreenPointToRay(centre), hit, Mathf::Infinity, Physics::AllLayers);
}

void FPControl::Shoot() {
  RaycastHit hit;
  if (!AimAtScreenCentre(hit)) return;
  if (DungeonControl* dungeon = Utils::FindComponentInParents<DungeonControl>(hit.collider->transform())) {
    constexpr float kNodeRadius = 2.0f;
    dungeon->AddCell(hit.point, kNodeRadius);
  }
}

void FPControl::VisitFields(FieldVisitor& v) {
  v.Field("myCamera", myCamera);
  v.Field("cc", cc);
  v.Field("walkSpeed", walkSpeed);
  v.Field("_theta", _theta);
  v.Field("_phi", _phi);
  v.Field("rotSpeed", rotSpeed);
  v.Field("_mx", _mx);
  v.Field("_my", _my);
}

}  // namespace sg
