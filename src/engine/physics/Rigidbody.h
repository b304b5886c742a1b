#pragma once
// A body moved by the simulation (or, kinematic, by code). Its simulated shape is made of the
// box, sphere and capsule colliders on its object and on children that have no body of their
// own; its centre of mass is the object's origin and its inertia comes from those shapes (a
// solid ball of radius 0.5 when it has none). The simulation writes the object's world
// position and rotation back after every step. Moving the transform by code teleports a
// dynamic body; a kinematic one follows its transform (or MovePosition) with the velocity that
// motion implies, so it pushes dynamic bodies.
#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicsHandle.h"

namespace sg {

struct BodyRecord;

/// How AddForce and AddTorque read their argument.
enum class ForceMode {
  Force,          ///< newtons over the next step (mass matters)
  Acceleration,   ///< model units per second squared over the next step (mass ignored)
  Impulse,        ///< an instant change of momentum (mass matters)
  VelocityChange  ///< an instant change of velocity (mass ignored)
};

class Rigidbody : public Component {
 public:
  /// Its record in the physics world (invalid while it is in none).
  const PhysicsHandle& handle() const { return _handle; }
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "Rigidbody"; }
  Rigidbody();
  ~Rigidbody() override;

  float mass = 1.0f;          ///< kilograms; values below 1e-7 count as 1e-7
  float drag = 0.0f;          ///< linear damping, per second
  float angularDrag = 0.05f;  ///< angular damping, per second
  bool useGravity = true;
  bool isKinematic = false;   ///< moved by code only; pushes dynamic bodies and is never pushed

  /// Linear velocity, model units per second.
  Vector3 velocity() const;
  void velocity(const Vector3& v);
  /// Angular velocity, radians per second, in world axes.
  Vector3 angularVelocity() const;
  void angularVelocity(const Vector3& w);

  /// Acts at the centre of mass during the next physics step (ignored by kinematic bodies).
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  /// World-axis torque during the next physics step (ignored by kinematic bodies).
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  /// Kinematic: moves there during the next step, with the implied velocity. Dynamic: teleports
  /// there at the next step.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);
  /// Whether the simulation has put the body to rest.
  bool IsSleeping() const;
  void WakeUp();

  void Awake() override;

 private:
  friend class PhysicsWorld;
  /// The body's record, made in the current physics world when the body is not in one yet
  /// (values set before it wakes are kept there); null when there is no world.
  BodyRecord* Record();
  /// The body's record, or null.
  const BodyRecord* FindRecord() const;
  PhysicsHandle _handle;  ///< its record in the physics world (Bullet body, pending forces)
};

}  // namespace sg
