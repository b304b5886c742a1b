#pragma once
// Turns the bones of a skinned metaball seed into a chain of gravity-free rigid bodies: the
// first bone welded to the seed's own body (or to the world), every other bone hinged to its
// parent bone within ±30 degrees. A bone object without a MetaballCellObject is left out,
// with everything below it.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace sg {

class MetaballCellObject;
class SkinnedMetaballSeed;

class TentacleControl final : public Component {
 public:
  Ref<SkinnedMetaballSeed> seed;  ///< the seed whose bones are set up; required

  /// Sets up the chain from the first MetaballCellObject at or below the seed's bone root
  /// (active objects, depth first); nothing when there is none.
  void SetupPhysicsBones();
  /// A body on obj's object, welded (bRoot) or hinged to its parent bone, then the same for
  /// every child that carries a MetaballCellObject. Components already there are reused.
  void SetupPhysicsBonesRecursive(MetaballCellObject& obj, bool bRoot);

  /// Builds the seed when it has no mesh yet (so that its bones exist), then sets up the chain.
  void Start() override;
  std::string TypeName() const override { return "TentacleControl"; }
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace sg
