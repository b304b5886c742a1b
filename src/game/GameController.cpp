/*
 * Runs one level as a set of routines. Awake checks the scene's references, shows the first ghost,
 * starts moveLoop and subscribes to the four sensors. Each frame moveLoop steers the slime's
 * shape, tests the next gate and moves slime and camera forward; after the last gate it glides on
 * and fades to the next level. A sensor's trigger instead stops moveLoop and starts the recoil and
 * the delayed reload. The routines share v, the current deformation, and idx, the next gate.
 */
#include "game/GameController.h"

#include "anim/SimpleEasing.h"
#include "engine/core/Fields.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Joystick.h"
#include "engine/input/Input.h"
#include "engine/io/JsonText.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "game/CollisionReceiver.h"
#include "game/Fade.h"
#include "game/LevelProgression.h"
#include "game/SlimeFigure.h"

#include <algorithm>
#include <cmath>

namespace sg {
namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kForwardSpeed = 8.0f;   // units per second
constexpr float kGlideLength = 3.0f;    // units along +z
constexpr float kGlideSeconds = 2.0f;
constexpr float kPauseBeforeFade = 1.5f;
// A revert lasts in proportion to the deformation: from v = 1 it takes 0.25 s, from v = 0.4 it
// takes 0.1 s.
constexpr float kRevertSecondsPerV = 0.25f;
// An absolute height, whereas kRecoilBack is a distance from the place of the hit.
constexpr float kRecoilFloorY = -5.0f;
constexpr float kRecoilBack = 8.0f;
constexpr float kRecoilSeconds = 0.5f;
constexpr float kReloadSeconds = 3.0f;

/// The side sensors where the slime's figure puts them at deformation v.
void PlaceSideSensors(CollisionReceiver& left, CollisionReceiver& right, float v) {
  left.transform().localPosition(SlimeFigure::SideSensorPosition(v, -1.0f));
  right.transform().localPosition(SlimeFigure::SideSensorPosition(v, 1.0f));
}

/// "listName[i]" entries that must be set for every gate.
Result<void> CheckList(const std::vector<Ref<SceneObject>>& list, const char* name, std::size_t gates) {
  // A longer list passes, and its surplus entries are not looked at.
  if (list.size() < gates)
    return Failure{std::string(name) + " has " + std::to_string(list.size()) + " entries for " +
                   std::to_string(gates) + " gates"};
  for (std::size_t i = 0; i < gates; ++i)
    if (!list[i]) return Failure{std::string(name) + "[" + std::to_string(i) + "] is not set"};
  return {};
}

/// Entry i of a list while it lives: null once it is destroyed, or its destruction requested.
SceneObject* Alive(const std::vector<Ref<SceneObject>>& list, int i) {
  // There is no range check: i must stay below the gate count, for which CheckList has found the
  // lists long enough.
  SceneObject* o = list[static_cast<std::size_t>(i)].get();
  return o != nullptr && o->IsAlive() ? o : nullptr;
}

}  // namespace

void GameController::WarnDestroyed(const char* list, int i, const char* consequence) const {
  Debug::LogError("warning: GameController on " + JsonText::TextExcerpt(gameObject().name) + ": " + list + "[" +
                  std::to_string(i) + "] was destroyed; " + consequence);
}

// Returns the first missing field in the order of the table, or null while the whole rig lives.
// The top and bottom sensors count too, although moveLoop never moves them: the run does not go on
// without its full set of sensors.
const char* GameController::DestroyedRigField() const {
  const std::pair<bool, const char*> rig[] = {
      {static_cast<bool>(mainCamera), "mainCamera"}, {static_cast<bool>(slime), "slime"},
      {static_cast<bool>(colliderT), "colliderT"},   {static_cast<bool>(colliderB), "colliderB"},
      {static_cast<bool>(colliderL), "colliderL"},   {static_cast<bool>(colliderR), "colliderR"},
      {static_cast<bool>(joystick), "joystick"}};
  for (const auto& [alive, field] : rig)
    if (!alive) return field;
  return nullptr;
}

void GameController::ShowGhost(int i) {
  if (SceneObject* old = slimeGoast.get(); old != nullptr && old->IsAlive()) old->SetActive(false);
  slimeGoast = Alive(goastList, i);
  _ghostShown = static_cast<bool>(slimeGoast);
  if (!_ghostShown) {
    WarnDestroyed("goastList", i, "no ghost at that gate");
    return;
  }
  slimeGoast->SetActive(true);
  // Gives the ghost the slime's present shape at once, so that it does not appear in the one it
  // had in the scene.
  FollowShape();
}

void GameController::FollowShape() {
  if (!_ghostShown) return;
  SceneObject* ghost = slimeGoast.get();
  if (ghost == nullptr || !ghost->IsAlive()) {
    // Destroyed while shown: said once, then there is no ghost until the next gate.
    WarnDestroyed("goastList", idx, "no ghost at that gate");
    slimeGoast = nullptr;
    _ghostShown = false;
    return;
  }
  // The slime is not tested here: Awake has run CheckScene, and moveLoop has run
  // DestroyedRigField, earlier in the same pass.
  ghost->transform().eulerAngles(slime->eulerAngles());
  ghost->transform().localScale(slime->localScale());
}

// Binds the same method and object on each call, so that the delegate OnDestroy removes matches
// the one Awake added.
CollisionReceiver::TriggerAction GameController::failureHandler() {
  return CollisionReceiver::TriggerAction::Bind<&GameController::onTriggerEnter>(*this);
}

// Entries can be null once a sensor is destroyed; OnDestroy tests for that, while Awake calls this
// only after CheckScene.
std::vector<CollisionReceiver*> GameController::sensors() const {
  return {colliderT.get(), colliderB.get(), colliderL.get(), colliderR.get()};
}

Result<void> GameController::CheckScene() const {
  if (!mainCamera) return Failure{"mainCamera is not set"};
  if (!slime) return Failure{"slime is not set"};
  const std::pair<const Ref<CollisionReceiver>*, const char*> sensorFields[] = {
      {&colliderT, "colliderT"}, {&colliderB, "colliderB"}, {&colliderL, "colliderL"}, {&colliderR, "colliderR"}};
  for (const auto& [field, fieldName] : sensorFields)
    if (!*field) return Failure{std::string(fieldName) + " is not set"};
  if (!joystick) return Failure{"joystick is not set"};
  // At least one gate is needed, because moveLoop reads the entry at idx before it compares idx
  // with the gate count.
  if (gateList.empty()) return Failure{"gateList is empty"};
  for (const auto& [list, listName] :
       {std::pair{&gateList, "gateList"}, {&goastList, "goastList"}, {&effectList, "effectList"}})
    if (Result<void> e = CheckList(*list, listName, gateList.size()); e.HasError()) return e;
  if (!hitEffectPrefab) return Failure{"hitEffectPrefab is not set"};
  return {};
}

void GameController::Awake() {
  // A broken level stops here with one line, instead of failing somewhere in the run.
  if (const Result<void> checked = CheckScene(); checked.HasError()) {
    Debug::LogError("GameController on " + JsonText::TextExcerpt(gameObject().name) + ": " + checked.GetError() +
                    "; the level does not start");
    enabled(false);
    return;
  }
  ShowGhost(idx);
  moveCoroutine = StartRoutine(moveLoop());
  for (CollisionReceiver* sensor : sensors()) sensor->AddOnTriggerEnterAction(failureHandler());
  // Set only on this path, so that OnDestroy removes no handlers after a failed check.
  _wired = true;
}

void GameController::OnDestroy() {
  if (!_wired) return;
  for (CollisionReceiver* sensor : sensors())
    if (sensor != nullptr) sensor->RemoveOnTriggerEnterAction(failureHandler());
}

Routine GameController::moveLoop() {
  // Taken once, before the first move, so the camera keeps the offset it was given in the scene.
  const Vector3 diff = mainCamera->transform().position() - slime->position();
  const int gates = static_cast<int>(gateList.size());

  for (;;) {
    // Everything below is read through handles: an object of the rig that is gone ends the
    // run with one line; a destroyed gate, ghost or pass effect is skipped.
    if (const char* gone = DestroyedRigField()) {
      Debug::LogError("GameController on " + JsonText::TextExcerpt(gameObject().name) + ": " + gone +
                      " was destroyed; the run stops");
      co_return;
    }
    // Steering.
    if (Input::GetMouseButton(0)) {
      const float h = joystick->Horizontal();
      const float y = joystick->Vertical();
      // The stick's length is the deformation and its direction the angle: h = 0.6 and y = 0.8
      // give v = 1 and about 53 degrees.
      v = std::sqrt(h * h + y * y);
      // Exactly to the right reads as an angle of zero too, and so leaves the slime upright.
      const SlimeFigure::Shape shape = SlimeFigure::ShapeAt(v, std::atan2(y, h) * kRadToDeg);
      slime->localScale(shape.scale);
      PlaceSideSensors(*colliderL, *colliderR, v);
      slime->eulerAngles(Vector3(0.0f, 0.0f, shape.rotationZ));
    } else if (Time::timeScale() > 0.0f) {
      // While game time stands still (the game is paused) no revert could advance: one a
      // frame would pile up until the pause ends.
      StartRoutine(revertScaleLoop());
    }

    // Gate test: one gate per pass. A destroyed gate is passed over without its effect.
    const SceneObject* gate = Alive(gateList, idx);
    if (gate == nullptr) WarnDestroyed("gateList", idx, "the run skips that gate");
    // The position tested is the one reached by the previous frame's move. A destroyed gate counts
    // as passed at once, and since idx then moves on, its warning is logged once.
    if (gate == nullptr || slime->position().z >= gate->transform().position().z) {
      if (gate != nullptr) {
        if (SceneObject* effect = Alive(effectList, idx))
          effect->SetActive(true);
        else
          WarnDestroyed("effectList", idx, "no pass effect at that gate");
      }
      ++idx;
      // Leaves before ShowGhost, which would otherwise read past the gates' entries. From here idx
      // equals the gate count, by which Autopilot knows to lift its finger.
      if (idx >= gates) break;
      ShowGhost(idx);
    }

    slime->position(slime->position() + Vector3(0.0f, 0.0f, 1.0f) * kForwardSpeed * Time::deltaTime());
    mainCamera->transform().position(slime->position() + diff);
    FollowShape();
    co_await NextFrame{};
  }

  // Level end: glide on, store the next level, pause, fade to it.
  const Vector3 start = slime->position();
  const Vector3 end = start + Vector3(0.0f, 0.0f, 1.0f) * kGlideLength;
  // Only the slime is moved during the glide, not the camera. The handle is read anew at each step
  // because the slime may be destroyed while the routine waits.
  co_await SimpleEasing::WaitForEasing(
      [this, start, end](float t) {
        if (Transform* s = slime.get()) s->position(Vec::Lerp(start, end, t));
      },
      kGlideSeconds, SimpleEasing::QuartOut, false);
  const int level = LevelProgression::Advance();
  co_await WaitForSeconds{kPauseBeforeFade};
  Fade::LoadScene(LevelProgression::SceneName(level));
}

Routine GameController::revertScaleLoop() {
  const float startV = v;
  const Vector3 startAngle = slime ? slime->eulerAngles() : Vector3(0.0f);
  // Both v and the angle run from their values at the start towards zero; this routine puts the
  // side sensors back only at the end.
  co_await SimpleEasing::WaitForEasing(
      [this, startV, startAngle](float t) {
        v = startV + (0.0f - startV) * t;
        Transform* s = slime.get();
        if (s == nullptr) return;
        // Passes on the present z scale, which collisionLoop may be changing at the same time
        // after a hit.
        s->localScale(SlimeFigure::RevertScale(v, s->localScale().z));
        s->eulerAngles(Vec::Lerp(startAngle, Vector3(0.0f), t));
      },
      startV * kRevertSecondsPerV, SimpleEasing::BackOut, false);
  if (colliderL && colliderR) PlaceSideSensors(*colliderL, *colliderR, 0.0f);
}

void GameController::onTriggerEnter(CollisionReceiver& /*receiver*/, Collider& collider) {
  if (!slime) return;  // the run has stopped already
  const Vector3 p = collider.ClosestPointOnBounds(slime->position());
  if (const SceneObject* prefab = hitEffectPrefab.get()) Spawn(hitEffectPrefab, p, prefab->transform().rotation());
  // Must come before the routines below: moveLoop would go on writing the position and shape that
  // they animate.
  StopRoutine(moveCoroutine);
  StartRoutine(revertScaleLoop());
  StartRoutine(collisionLoop());
  if (SceneObject* ghost = slimeGoast.get(); ghost != nullptr && ghost->IsAlive()) ghost->SetActive(false);
  StartRoutine(failLoop());
}

Routine GameController::collisionLoop() {
  const Vector3 startPos = slime->position();
  // A hit at (0, 1, 20) ends at (0, -5, 12): x stays, y goes to the fixed floor and z goes back by
  // 8.
  const Vector3 endPos(startPos.x, kRecoilFloorY, startPos.z - kRecoilBack);
  co_await SimpleEasing::WaitForEasing(
      [this, startPos, endPos](float t) {
        Transform* body = slime.get();
        if (body == nullptr) return;
        // The z scale grows from 0.5 to 1 in the first third of the recoil and then holds. The x
        // and y scales are kept as found, since revertScaleLoop is working on the shape meanwhile.
        const float s = std::min(3.0f * t, 1.0f);
        const Vector3 scale = body->localScale();
        body->localScale(Vector3(scale.x, scale.y, Mathf::Lerp(0.5f, 1.0f, s)));
        body->position(Vector3(startPos.x, Mathf::Lerp(startPos.y, endPos.y, SimpleEasing::QuartIn(t)),
                               Mathf::Lerp(startPos.z, endPos.z, t)));
      },
      kRecoilSeconds, SimpleEasing::Liner, false);
}

Routine GameController::failLoop() {
  // The wait runs beside the 0.5 s recoil, not after it.
  co_await WaitForSeconds{kReloadSeconds};
  Fade::LoadScene();
}

// These are the same fields CheckScene tests, so a new scene reference belongs in both. Run state
// such as v and idx is not visited.
void GameController::VisitFields(FieldVisitor& f) {
  f.Field("mainCamera", mainCamera);
  f.Field("slime", slime);
  f.Field("colliderT", colliderT);
  f.Field("colliderB", colliderB);
  f.Field("colliderL", colliderL);
  f.Field("colliderR", colliderR);
  f.Field("joystick", joystick);
  f.Field("gateList", gateList);
  f.Field("goastList", goastList);
  f.Field("effectList", effectList);
  f.Field("hitEffectPrefab", hitEffectPrefab);
}

}  // namespace sg
