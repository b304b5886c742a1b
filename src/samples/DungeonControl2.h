#pragma once
// The sculpted dungeon: an incrementally modelled grid surface that the weapons' brushes
// edit, with a sound on each attack and a mesh collider that follows every stroke.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace sg {

class AudioSource;
class IMBrush;
class IncrementalModeling;

class DungeonControl2 : public Component {
 public:
  Ref<IncrementalModeling> metaball;  ///< the surface the brushes edit; required
  Ref<AudioSource> audioSource;       ///< its own clip plays on each attack; optional

  /// Plays the sound, draws the brush (at its current placement) and hands the surface's
  /// mesh to the mesh collider on the surface's object.
  void Attack(IMBrush& brush);

  /// Gives the collider the surface's mesh (building the surface first when it has none yet).
  void Start() override;
  std::string TypeName() const override { return "DungeonControl2"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
