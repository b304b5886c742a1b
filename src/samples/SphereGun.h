#pragma once
// The weapon that adds: its brush body jumps to where the shot lands, so the brush fills a
// ball of surface there.
#include "engine/core/ObjectTemplate.h"
#include "samples/Weapon.h"

namespace sg {

class SphereGun final : public Weapon {
 public:
  ObjectTemplate hitPS;  ///< effect spawned where the shot lands; optional

  std::string TypeName() const override { return "SphereGun"; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  /// Body to `to`, brush drawn, hit effect at `to`.
  void DoShoot(DungeonControl2& dungeon, const Vector3& from, const Vector3& to) override;
};

}  // namespace sg
