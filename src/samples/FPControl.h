#pragma once
// First-person walker of the growing dungeon: the pointer turns the view (yaw and pitch,
// radians), the named axes walk the character controller, which always sinks at 3 units per
// second until it stands on ground, and Space shoots through the screen centre; a shot that
// hits a DungeonControl (or a child collider of one) adds a node of radius 2 there.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace sg {

class Camera;
class CharacterController;
struct RaycastHit;

class FPControl : public Component {
 public:
  Ref<Camera> myCamera;        ///< its orientation is driven here; required
  Ref<CharacterController> cc; ///< walks the player; required
  float walkSpeed = 3.0f;      ///< units per second
  float rotSpeed = 1.0f;       ///< radians of turn per pixel of pointer movement

  /// Yaw in radians from +x towards +z, kept in (-pi, pi] by one correction per frame.
  float Theta() const { return _theta; }
  /// Pitch in radians, in [-1, 1].
  float Phi() const { return _phi; }

  /// Casts the ray through the screen centre and grows the dungeon it meets.
  virtual void Shoot();

  /// Takes the view angles from the camera's direction and the pointer's position.
  void Start() override;
  /// Asks for mouse look, walks, turns the view and shoots on Space.
  void Update() override;
  /// Gives the pointer back.
  void OnDisable() override;

  std::string TypeName() const override { return "FPControl"; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  /// The ray from myCamera through the screen centre against every collider (no length
  /// limit); false on a miss or without a camera.
  bool AimAtScreenCentre(RaycastHit& hit) const;

 private:
  float _theta = 0.0f;
  float _phi = 0.0f;
  float _mx = 0.0f;
  float _my = 0.0f;
};

}  // namespace sg
