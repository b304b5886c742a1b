/*
 * Turns a shot into one brush stroke at the landing point, then spawns the effect there.
 */
#include "samples/SphereGun.h"

#include "engine/core/Fields.h"
#include "engine/core/Instantiate.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Rotation.h"

namespace sg {

void SphereGun::DoShoot(DungeonControl2& dungeon, const Vector3& /*from*/, const Vector3& to) {
  // Moved before Attack, because the brush draws at its current placement.
  if (SceneObject* body = weaponBody.get()) body->transform().position(to);
  Attack(dungeon);
  Spawn(hitPS, to, Rot::identity);
}

void SphereGun::VisitFields(FieldVisitor& v) {
  Weapon::VisitFields(v);
  v.Field("hitPS", hitPS);
}

}  // namespace sg
