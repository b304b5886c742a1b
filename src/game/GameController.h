#pragma once
// The gate run of a level scene: moves the slime forward along +z, squashes, stretches and
// turns it from the on-screen joystick while the pointer is held, keeps the camera at its
// starting offset, shows a ghost at the next gate and tests gates by z. After the last gate
// the slime glides on, the stored level advances and the next level fades in. A trigger
// contact on any of the four sensors around the slime is a failure: hit effect, recoil,
// revert, and a reload of the level three seconds later.
#include "engine/core/Component.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/Result.h"
#include "engine/routine/Routine.h"
#include "game/CollisionReceiver.h"

#include <optional>
#include <string>
#include <vector>

namespace sg {

class Camera;
class Collider;
class Joystick;
class SceneObject;
class Transform;

class GameController final : public Component {
 public:
  Ref<Camera> mainCamera;               ///< follows the slime
  Ref<Transform> slime;                 ///< moved, scaled and turned by the run
  Ref<CollisionReceiver> colliderT;     ///< top sensor, a child of the slime
  Ref<CollisionReceiver> colliderB;     ///< bottom sensor, a child of the slime
  Ref<CollisionReceiver> colliderL;     ///< left sensor; its local x follows v
  Ref<CollisionReceiver> colliderR;     ///< right sensor; its local x follows v
  Ref<Joystick> joystick;               ///< horizontal and vertical axes
  std::vector<Ref<SceneObject>> gateList;    ///< in passing order, increasing z
  std::vector<Ref<SceneObject>> goastList;   ///< a ghost of the slime at each gate
  std::vector<Ref<SceneObject>> effectList;  ///< a pass effect at each gate
  ObjectTemplate hitEffectPrefab;       ///< cloned at the contact point on failure
  Ref<SceneObject> slimeGoast;          ///< the ghost shown now
  RoutineHandle moveCoroutine;          ///< the running moveLoop
  float v = 0.0f;                       ///< deformation: 0 at rest, 1 at full deflection
  int idx = 0;                          ///< next gate to pass

  /// Steering, gate tests, forward movement and camera, one pass per frame; the level end.
  Routine moveLoop();
  /// Eases v, the slime's scale and its rotation back to rest.
  Routine revertScaleLoop();
  /// The failure handler of all four sensors.
  void onTriggerEnter(CollisionReceiver& receiver, Collider& collider);
  /// Squash in depth, fall and throw back.
  Routine collisionLoop();
  /// Reloads the level behind a fade three seconds after the hit.
  Routine failLoop();

  /// What is wrong with the level's wiring (naming the field), or none.
  Result<void> CheckScene() const;

  void Awake() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "GameController"; }

 private:
  std::vector<CollisionReceiver*> sensors() const;
  /// onTriggerEnter bound to this controller, as the sensors hold it.
  CollisionReceiver::TriggerAction failureHandler();
  /// One warning line: entry i of list was destroyed, and what the run does without it.
  void WarnDestroyed(const char* list, int i, const char* consequence) const;
  /// The first field of the rig (camera, slime, sensors, joystick) whose object is gone, or null.
  const char* DestroyedRigField() const;
  /// Hides the ghost shown now and shows gate i's in the slime's shape (none when destroyed).
  void ShowGhost(int i);
  /// The ghost shown now takes the slime's turn and scale.
  void FollowShape();
  bool _wired = false;       ///< the set-up ran (a broken level never starts)
  bool _ghostShown = false;  ///< slimeGoast was shown and has not been found destroyed since
};

}  // namespace sg
