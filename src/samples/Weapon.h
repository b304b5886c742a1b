#pragma once
// A weapon of the sculpted dungeon: it places its brush body for a shot and lets the
// dungeon draw the brush. Equipping raises it through the animator's "EQUIP" flag.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"
#include "engine/sound/AudioClipAsset.h"

namespace sg {

class Animator;
class AudioSource;
class DungeonControl2;
class IMBrush;
class SceneObject;

class Weapon : public Component {
 public:
  Ref<SceneObject> weaponBody;   ///< moved for each shot; the brush sits on it or below it
  Ref<IMBrush> brush;            ///< drawn into the dungeon by each shot
  Ref<Animator> animator;        ///< carries the boolean "EQUIP"; optional
  Ref<AudioSource> audioSource;  ///< plays the weapon's clips; optional
  AudioClipAsset equipAudio;     ///< played once on equip
  AudioClipAsset shotAudio;      ///< played once on every shot

  /// Plays the shot sound (overlapping earlier ones), then the weapon's own effect of a shot
  /// fired from `from` that lands at `to` (world positions).
  void Shoot(DungeonControl2& dungeon, const Vector3& from, const Vector3& to);
  /// Sets "EQUIP" and plays the equip sound.
  void OnEquip();
  /// Clears "EQUIP".
  void OnRemove();

  void VisitFields(FieldVisitor& v) override;

 protected:
  virtual void DoShoot(DungeonControl2& dungeon, const Vector3& from, const Vector3& to) = 0;
  /// The brush drawn into the dungeon, when both are there.
  void Attack(DungeonControl2& dungeon);
};

}  // namespace sg
