/*
 * Aims the gun's body from the shooter at the hit before the brush is drawn, because the brush
 * takes its place from that body; the effects follow.
 */
#include "samples/TunnelGun.h"

#include "engine/core/Fields.h"
#include "engine/core/Instantiate.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Rotation.h"

namespace sg {

void TunnelGun::DoShoot(DungeonControl2& dungeon, const Vector3& from, const Vector3& to) {
  SceneObject* body = weaponBody.get();
  if (body != nullptr) {
    body->transform().position(from);
    body->transform().LookAt(to, Vec3::up);
  }
  Attack(dungeon);
  Spawn(hitPS, to, Rot::identity);
  // Without a body there is no pose to take, so no muzzle effect is spawned.
  if (body != nullptr) Spawn(shootPS, body->transform().position(), body->transform().rotation());
}

void TunnelGun::VisitFields(FieldVisitor& v) {
  Weapon::VisitFields(v);
  v.Field("hitPS", hitPS);
  v.Field("shootPS", shootPS);
}

}  // namespace sg
