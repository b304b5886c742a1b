#pragma once
// What a physics component keeps of its physics world: which world holds its Bullet state and
// the slot of its record there. The world resets the handle when it lets the component go.
#include <cstdint>

namespace sg {

class PhysicsWorld;

struct PhysicsHandle {
  PhysicsWorld* world = nullptr;  ///< null: not in a physics world
  std::int32_t index = -1;        ///< slot of the component's record in that world

  bool valid() const { return world != nullptr; }
};

}  // namespace sg
