#pragma once
// The physics of one world: a Bullet dynamics world kept in step with the scene's colliders,
// rigid bodies and joints. Physics components find it with Current() (it is added to the world
// on first use), so nothing has to register it.
//
// Each physics step: take the scene in (colliders follow their transforms, shapes follow their
// parameters and meshes, bodies and joints come and go with their components), simulate one
// fixed step, write bodies back to their transforms, then deliver contact events:
//  - trigger enter/exit whenever a trigger overlaps any other collider, solid or trigger; no
//    rigid body is needed on either side. Overlap is tested exactly every step, so an exit
//    comes in the first step in which the shapes no longer touch;
//  - collision enter/exit for solid contacts with a non-kinematic Rigidbody on at least one side.
// Events go to every component (enabled or not) of each collider's object and, when the
// collider belongs to a body on another object, to that object's components too; exits first,
// then enters, triggers before collisions. Colliders on one object or one body never pair.
// Disabling a collider (or its object) ends its contacts with exits in the next step; a
// destroyed collider's contacts end silently, on both sides.
#include "engine/core/World.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicsHandle.h"

#include <memory>
#include <vector>

class btCollisionObject;
class btDiscreteDynamicsWorld;
struct btCollisionObjectWrapper;

namespace sg {

class Collider;
class Joint;
class Rigidbody;
struct BodyRecord;
struct ColliderRecord;
struct JointRecord;
struct RaycastHit;

class PhysicsWorld final : public WorldModule {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  /// The physics of the current world (added on first use); null when no world is current.
  static PhysicsWorld* Current();

  Vector3 gravity() const;
  void gravity(const Vector3& g);
  bool queriesHitTriggers = true;  ///< whether queries meet triggers when they do not say

  /// Takes the scene's changes into Bullet without simulating.
  void SyncTransforms();
  /// Casts a ray: the nearest hit into *nearest, or every collider hit (nearest first) into
  /// *all. Infinite maxDistance: no limit.
  bool Raycast(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers, RaycastHit* nearest,
               std::vector<RaycastHit>* all);

  void PhysicsStep(World& world, float fixedDeltaTime) override;
  void OnComponentDestroyed(Component& component) override;

  // Used by the physics components: each keeps a handle to its record here.
  void Add(Collider& collider);
  void Add(Rigidbody& body);
  void Add(Joint& joint);
  void Remove(Collider& collider);
  void Remove(Rigidbody& body);
  void Remove(Joint& joint);
  /// Whether handle names a record of this world that is still there: false for a handle of
  /// another world, and for one kept past its record's end, even once the slot holds another.
  bool Holds(const PhysicsHandle& handle) const;
  /// The Bullet state of a component of this world (physics internals, see PhysicsRecords.h).
  ColliderRecord& Record(const Collider& collider);
  BodyRecord& Record(const Rigidbody& body);
  JointRecord& Record(const Joint& joint);
  btDiscreteDynamicsWorld& bullet();
  /// Puts a collider's own Bullet object where its transform says, now.
  void Place(Collider& collider);
  /// The collider behind a Bullet object (childIndex: the child of a body's shape), or null.
  static Collider* ColliderOf(const btCollisionObject* object, int childIndex);
  /// The collider behind a shape met in a contact query, or null.
  static Collider* ColliderOf(const btCollisionObjectWrapper* wrapper);

  struct Impl;  ///< the world's state (physics internals, see PhysicsWorldState.h)

 private:
  std::unique_ptr<Impl> _impl;
};

}  // namespace sg
