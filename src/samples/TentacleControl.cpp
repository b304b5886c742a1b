#include "samples/TentacleControl.h"

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "metaball/cells/MetaballCellObject.h"
#include "metaball/model/SkinnedMetaballSeed.h"

namespace sg {
namespace {

/// The component of type T on the object, added when it has none.
template <class T>
T& GetOrAdd(SceneObject& object) {
  if (T* found = object.GetComponent<T>()) return *found;
  return object.AddComponent<T>();
}

}  // namespace

void TentacleControl::Start() {
  SkinnedMetaballSeed* s = seed.get();
  if (s == nullptr) return;
  // The chain is made of the bones of a build: a seed nothing has built yet is built here.
  if (!s->Mesh()) s->CreateMesh();
  SetupPhysicsBones();
}

void TentacleControl::SetupPhysicsBones() {
  const SkinnedMetaballSeed* s = seed.get();
  const Transform* root = s != nullptr ? s->boneRoot.get() : nullptr;
  if (root == nullptr) return;
  // Lookups pass over bones of an earlier build that are marked for destruction: a rebuild
  // leaves them under the bone root until the end of the frame.
  if (MetaballCellObject* first = root->gameObject().GetComponentInChildren<MetaballCellObject>())
    SetupPhysicsBonesRecursive(*first, true);
}

void TentacleControl::SetupPhysicsBonesRecursive(MetaballCellObject& obj, bool bRoot) {
  SceneObject& bone = obj.gameObject();
  GetOrAdd<Rigidbody>(bone).useGravity = false;
  if (bRoot) {
    // No body on the seed's object: the weld holds the root bone to the world.
    FixedJoint& weld = GetOrAdd<FixedJoint>(bone);
    weld.connectedBody = seed ? seed->gameObject().GetComponent<Rigidbody>() : nullptr;
  } else {
    constexpr float kSwingDegrees = 30.0f;
    HingeJoint& hinge = GetOrAdd<HingeJoint>(bone);
    const Transform* parent = bone.transform().parent();
    hinge.connectedBody = parent != nullptr ? parent->gameObject().GetComponent<Rigidbody>() : nullptr;
    hinge.useLimits = true;
    hinge.limits = JointLimits{-kSwingDegrees, kSwingDegrees};
  }
  for (const Transform* child : bone.transform().children()) {
    if (!child->gameObject().IsAlive()) continue;
    if (MetaballCellObject* next = child->gameObject().GetComponent<MetaballCellObject>())
      SetupPhysicsBonesRecursive(*next, false);
  }
}

void TentacleControl::VisitFields(FieldVisitor& v) { v.Field("seed", seed); }

}  // namespace sg
