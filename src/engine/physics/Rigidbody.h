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

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class btRigidBody;
class btCompoundShape;

namespace sg {

class Collider;
class PhysicsWorld;

/// How AddForce and AddTorque read their argument.
enum class ForceMode {
  Force,          ///< newtons over the next step (mass matters)
  Acceleration,   ///< model units per second squared over the next step (mass ignored)
  Impulse,        ///< an instant change of momentum (mass matters)
  VelocityChange  ///< an instant change of velocity (mass ignored)
};

class Rigidbody : public Component {
 public:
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
  PhysicsWorld* _physics = nullptr;
  std::unique_ptr<btCompoundShape> _compound;
  std::unique_ptr<btRigidBody> _rb;
  std::vector<Collider*> _children;  ///< colliders in _compound, in child order
  std::vector<std::uint64_t> _childRevisions;
  std::vector<Collider*> _pendingChildren;  ///< colliders that belong to the body this sync
  // Values kept while the body is out of the world, and what the next step applies.
  Vector3 _velocity{0.0f};
  Vector3 _angularVelocity{0.0f};
  Vector3 _force{0.0f};
  Vector3 _impulse{0.0f};
  Vector3 _deltaVelocity{0.0f};
  Vector3 _torque{0.0f};
  Vector3 _torqueImpulse{0.0f};
  Vector3 _deltaAngularVelocity{0.0f};
  Vector3 _angularAcceleration{0.0f};
  std::optional<Vector3> _movePosition;
  std::optional<Quaternion> _moveRotation;
  // What the Bullet body was made with.
  bool _builtKinematic = false;
  bool _massDirty = true;
  float _builtMass = -1.0f;
  float _builtDrag = -1.0f;
  float _builtAngularDrag = -1.0f;
  float _builtStep = 0.0f;
  Matrix4x4 _writtenMatrix{1.0f};  ///< the object's world matrix after the last write-back
  bool _written = false;
  // Velocities before the current step (relative velocity of new contacts).
  Vector3 _stepVelocity{0.0f};
  Vector3 _stepAngularVelocity{0.0f};
  Vector3 _stepCenter{0.0f};
  bool _stepActive = false;
};

}  // namespace sg
