#include "engine/physics/Joint.h"

#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

namespace sg {

Joint::Joint() = default;

Joint::~Joint() {
  if (_physics != nullptr) _physics->Remove(*this);
}

void Joint::Awake() {
  if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->Add(*this);
}

}  // namespace sg
