#pragma once
// The weapon that carves: its brush body stands at the shooter, turned along the line of
// fire, so a long brush on it cuts a tunnel from the shooter towards the hit.
#include "engine/core/ObjectTemplate.h"
#include "samples/Weapon.h"

namespace sg {

class TunnelGun final : public Weapon {
 public:
  ObjectTemplate hitPS;    ///< effect spawned where the shot lands; optional
  ObjectTemplate shootPS;  ///< muzzle effect spawned at the body, along the line of fire; optional

  std::string TypeName() const override { return "TunnelGun"; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  /// Body to `from` looking at `to`, brush drawn, hit effect at `to`, muzzle effect at the body.
  void DoShoot(DungeonControl2& dungeon, const Vector3& from, const Vector3& to) override;
};

}  // namespace sg
