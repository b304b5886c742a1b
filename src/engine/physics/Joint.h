#pragma once
// Base of the joints: a constraint between the Rigidbody on this object and a connected body,
// or the world when there is none. A joint needs a Rigidbody on its own object; it is made at
// the first physics step (or query) where both bodies are in the world, from their poses at
// that moment, and made again when its bodies, anchor or axis change. A joint whose connected
// body is destroyed lets go (it does not fall back to holding to the world).
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicsHandle.h"

#include <memory>

class btRigidBody;
class btTypedConstraint;

namespace sg {

class Rigidbody;

/// Angle limits of a hinge, degrees.
struct JointLimits {
  float min = 0.0f;
  float max = 0.0f;
  void VisitFields(FieldVisitor& v);
  bool operator==(const JointLimits&) const = default;
};

class Joint : public Component {
 public:
  /// Its record in the physics world (invalid while it is in none).
  const PhysicsHandle& handle() const { return _handle; }
  void VisitFields(FieldVisitor& v) override;
  Joint();
  ~Joint() override;

  Ref<Rigidbody> connectedBody;        ///< null: the joint holds to the world
  Vector3 anchor{0.0f};                ///< local point of this object where the joint acts
  Vector3 axis{1.0f, 0.0f, 0.0f};      ///< local axis (the hinge turns about it)
  bool enableCollision = false;        ///< whether the two joined bodies still collide

  void Awake() override;

 protected:
  friend class PhysicsWorld;
  /// The Bullet constraint between body (this object's) and connected (null: the world), built
  /// at their current poses. anchorWorld and axisWorld are this joint's anchor and unit axis.
  virtual std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& body, btRigidBody* connected,
                                                              const Vector3& anchorWorld,
                                                              const Vector3& axisWorld) = 0;
  /// Applies settings that change without a rebuild (limits).
  virtual void UpdateConstraint() {}
  /// The Bullet constraint while the joint is made, else null.
  btTypedConstraint* constraint() const;
  /// Whether these settings (the joint type's own numbers, such as a hinge's limits) were the
  /// last applied to the constraint; when not, keeps them for the apply about to happen.
  bool SettingsApplied(const Vector4& settings);

 private:
  PhysicsHandle _handle;  ///< its record in the physics world (constraint, what it was made from)
};

}  // namespace sg
