/*
 * Holds what the guns share: Shoot plays the sound and hands over to the subclass's DoShoot, which
 * poses the body and calls Attack to draw the brush. References are tested before use, so a
 * missing one drops only its own part.
 */
#include "samples/Weapon.h"

#include "engine/animation/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/sound/AudioSource.h"
#include "metaball/model/IMBrush.h"
#include "samples/DungeonControl2.h"

namespace sg {

void Weapon::Shoot(DungeonControl2& dungeon, const Vector3& from, const Vector3& to) {
  if (AudioSource* source = audioSource.get(); source != nullptr && shotAudio) source->PlayOneShot(shotAudio);
  DoShoot(dungeon, from, to);
}

void Weapon::OnEquip() {
  if (Animator* a = animator.get()) a->SetBool("EQUIP", true);
  if (AudioSource* source = audioSource.get(); source != nullptr && equipAudio) source->PlayOneShot(equipAudio);
}

void Weapon::OnRemove() {
  if (Animator* a = animator.get()) a->SetBool("EQUIP", false);
}

// DoShoot must have posed the body before this call; without a brush the dungeon is left
// unchanged.
void Weapon::Attack(DungeonControl2& dungeon) {
  if (IMBrush* b = brush.get()) dungeon.Attack(*b);
}

void Weapon::VisitFields(FieldVisitor& v) {
  v.Field("weaponBody", weaponBody);
  v.Field("brush", brush);
  v.Field("animator", animator);
  v.Field("audioSource", audioSource);
  v.Field("equipAudio", equipAudio);
  v.Field("shotAudio", shotAudio);
}

}  // namespace sg
