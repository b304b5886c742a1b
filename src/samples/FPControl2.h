#pragma once
// First-person sculptor of the brush dungeon: walks and looks like FPControl, carries a list
// of weapons cycled by either Shift key, and a shot (Space) that hits a DungeonControl2 (or a
// child collider of one) fires the equipped weapon from the camera to the hit point.
#include "samples/FPControl.h"

#include <vector>

namespace sg {

class Weapon;

class FPControl2 final : public FPControl {
 public:
  std::vector<Ref<Weapon>> weapons;  ///< cycled in order; with none, nothing is equipped or fired

  /// Index into weapons of the equipped weapon; -1 before the first.
  int CurrentWeaponIdx() const { return _currentWeaponIdx; }
  Weapon* CurrentWeapon() const { return _currentWeapon.get(); }

  /// Fires the equipped weapon at the dungeon met through the screen centre.
  void Shoot() override;
  /// Removes the equipped weapon and equips the next one (the first after the last).
  void ChangeWeapon();

  /// FPControl's set-up, then equips the first weapon.
  void Start() override;
  /// FPControl's step, then a weapon change on Shift.
  void Update() override;

  std::string TypeName() const override { return "FPControl2"; }
  void VisitFields(FieldVisitor& v) override;

 private:
  int _currentWeaponIdx = -1;
  Ref<Weapon> _currentWeapon;
};

}  // namespace sg
