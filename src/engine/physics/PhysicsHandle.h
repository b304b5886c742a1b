#pragma once
// What a physics component keeps of its physics world: which world holds its Bullet state, the
// slot of its record there and the slot's generation when the record was made. A freed slot is
// reused by the next record of its kind with the next generation, so a handle kept past its
// record's end (a copy, a component the world let go) no longer names any record: the world
// tells it apart (PhysicsWorld::Holds) instead of reaching the record that reused its slot.
// The world resets a component's handle when it lets the component go.
#include <cstdint>

namespace sg {

class PhysicsWorld;

/// The three kinds of record a physics world keeps, each in slots of its own.
enum class PhysicsRecordKind : std::uint8_t { Collider, Body, Joint };

struct PhysicsHandle {
  PhysicsWorld* world = nullptr;  ///< null: not in a physics world
  std::int32_t index = -1;        ///< slot of the component's record in that world
  std::uint32_t generation = 0;   ///< the slot's generation when the record was made
  PhysicsRecordKind kind = PhysicsRecordKind::Collider;

  bool valid() const { return world != nullptr; }
  bool operator==(const PhysicsHandle&) const = default;
};

}  // namespace sg
