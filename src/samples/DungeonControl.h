#pragma once
// The growing dungeon: a static metaball blob that gains a node wherever it is shot, with a
// sound and a hit effect, and whose mesh collider follows every rebuild.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/math/Vector.h"

namespace sg {

class AudioSource;
class StaticMetaballSeed;

class DungeonControl : public Component {
 public:
  Ref<StaticMetaballSeed> metaball;  ///< the blob that grows; required
  ObjectTemplate hitPS;              ///< particle effect spawned at each added node; optional
  Ref<AudioSource> audioSource;      ///< its own clip plays on each added node; optional

  /// Adds a node of radius size at the world position below the blob's root node, rebuilds
  /// the blob and hands the new mesh to the mesh collider on the blob's object.
  void AddCell(const Vector3& position, float size);

  /// Gives the collider the blob's mesh (building the blob first when it has none yet).
  void Start() override;
  std::string TypeName() const override { return "DungeonControl"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
