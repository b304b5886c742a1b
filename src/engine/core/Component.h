#pragma once
// A behaviour attached to a scene object. The frame loop calls the hooks; see World.
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <string>
#include <typeinfo>

namespace sg {

class SceneObject;
class Transform;
class Collider;
class FieldVisitor;
struct Collision;
struct RequiredCompanion;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  SceneObject& gameObject() const { return *_owner; }
  Transform& transform() const;
  /// Enabled components of active objects receive the frame hooks.
  bool enabled() const { return _enabled; }
  void enabled(bool on);
  /// Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  /// Starts a frame routine owned by this component: runs its first step now, inside the
  /// call. The routine is stopped when the component is destroyed.
  RoutineHandle StartRoutine(Routine routine);
  /// Stops a routine started by this component; it never resumes.
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Lifecycle hooks.
  virtual void Awake() {}        ///< the component comes alive (first activation)
  virtual void OnEnable() {}
  virtual void Start() {}        ///< once, before the first Update
  virtual void FixedUpdate() {}  ///< every physics step
  virtual void Update() {}       ///< every frame
  virtual void LateUpdate() {}   ///< every frame, after all Updates
  virtual void OnGui() {}        ///< every frame, while the overlay is drawn
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Contact hooks, delivered in the physics step to every component of the collider's object.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  // Editor drawing.
  virtual void OnDrawGizmos() {}
  virtual void OnDrawGizmosSelected() {}

  /// Registered type name (for scene files and the inspector); empty for unregistered types.
  virtual std::string TypeName() const { return {}; }
  /// Declares the fields that scene files, cloning and the inspector see (see Fields.h).
  virtual void VisitFields(FieldVisitor& /*v*/) {}
  /// The companion type this component needs on its object, or null (see RequiredCompanion.h).
  virtual const RequiredCompanion* requiredCompanion() const { return nullptr; }
  /// The type under which the world lists this component for the modules that draw or use it
  /// every frame (see ComponentLists.h), or null: not listed.
  virtual const std::type_info* listedAs() const { return nullptr; }

 private:
  friend class SceneObject;
  friend class World;
  SceneObject* _owner = nullptr;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enabledCalled = false;  ///< OnEnable delivered and not yet matched by OnDisable
};

}  // namespace sg
