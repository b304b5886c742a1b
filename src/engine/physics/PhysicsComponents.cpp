/*
 * Passes each physics component type to the given registry, one Register call per type, keeping no
 * state of its own; a further physics component needs its header included above and a line among
 * these calls.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace sg {

void RegisterPhysicsComponents(ComponentRegistry& registry) {
  registry.Register<BoxCollider>();
  registry.Register<SphereCollider>();
  registry.Register<CapsuleCollider>();
  registry.Register<MeshCollider>();
  registry.Register<Rigidbody>();
  registry.Register<FixedJoint>();
  registry.Register<HingeJoint>();
  registry.Register<CharacterController>();
}

}  // namespace sg
