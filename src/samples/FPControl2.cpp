#include "samples/FPControl2.h"

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Camera.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "metaball/model/Utils.h"
#include "samples/DungeonControl2.h"
#include "samples/Weapon.h"

namespace sg {

void FPControl2::Start() {
  FPControl::Start();
  ChangeWeapon();
}

void FPControl2::Update() {
  FPControl::Update();
  if (Input::GetKeyDown(KeyCode::LeftShift) || Input::GetKeyDown(KeyCode::RightShift)) ChangeWeapon();
}

void FPControl2::ChangeWeapon() {
  // With no weapon to cycle through there is nothing to equip (and no index to divide by).
  if (weapons.empty()) return;
  if (Weapon* old = _currentWeapon.get()) old->OnRemove();
  const int count = static_cast<int>(weapons.size());
  _currentWeaponIdx = (_currentWeaponIdx + 1) % count;
  _currentWeapon = weapons[static_cast<std::size_t>(_currentWeaponIdx)];
  if (Weapon* next = _currentWeapon.get()) next->OnEquip();
}

void FPControl2::Shoot() {
  Weapon* weapon = _currentWeapon.get();
  if (weapon == nullptr) return;
  RaycastHit hit;
  if (!AimAtScreenCentre(hit)) return;
  DungeonControl2* dungeon = Utils::FindComponentInParents<DungeonControl2>(hit.collider->transform());
  if (dungeon == nullptr) return;
  weapon->Shoot(*dungeon, myCamera->transform().position(), hit.point);
}

void FPControl2::VisitFields(FieldVisitor& v) {
  // The equipped weapon is run-time state: a scene always starts by equipping the first.
  FPControl::VisitFields(v);
  v.Field("weapons", weapons);
}

}  // namespace sg
