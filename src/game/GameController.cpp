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
constexpr float kRevertSecondsPerV = 0.25f;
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
  if (list.size() < gates)
    return Failure{std::string(name) + " has " + std::to_string(list.size()) + " entries for " +
                   std::to_string(gates) + " gates"};
  for (std::size_t i = 0; i < gates; ++i)
    if (!list[i]) return Failure{std::string(name) + "[" + std::to_string(i) + "] is not set"};
  return {};
}

}  // namespace

CollisionReceiver::TriggerAction GameController::failureHandler() {
  return CollisionReceiver::TriggerAction::Bind<&GameController::onTriggerEnter>(*this);
}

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
    Debug::LogError("GameController on '" + gameObject().name + "': " + checked.GetError() +
                    "; the level does not start");
    enabled(false);
    return;
  }
  slimeGoast = goastList[static_cast<std::size_t>(idx)];
  slimeGoast->SetActive(true);
  moveCoroutine = StartRoutine(moveLoop());
  for (CollisionReceiver* sensor : sensors()) sensor->AddOnTriggerEnterAction(failureHandler());
  _wired = true;
}

void GameController::OnDestroy() {
  if (!_wired) return;
  for (CollisionReceiver* sensor : sensors())
    if (sensor != nullptr) sensor->RemoveOnTriggerEnterAction(failureHandler());
}

Routine GameController::moveLoop() {
  const Vector3 diff = mainCamera->transform().position() - slime->position();
  SceneObject* gate = gateList[static_cast<std::size_t>(idx)].get();

  for (;;) {
    // Steering.
    if (Input::GetMouseButton(0)) {
      const float h = joystick->Horizontal();
      const float y = joystick->Vertical();
      v = std::sqrt(h * h + y * y);
      // Exactly to the right reads as an angle of zero too, and so leaves the slime upright.
      const SlimeFigure::Shape shape = SlimeFigure::ShapeAt(v, std::atan2(y, h) * kRadToDeg);
      slime->localScale(shape.scale);
      PlaceSideSensors(*colliderL, *colliderR, v);
      slime->eulerAngles(Vector3(0.0f, 0.0f, shape.rotationZ));
    } else {
      StartRoutine(revertScaleLoop());
    }

    // Gate test: one gate per pass.
    if (slime->position().z >= gate->transform().position().z) {
      effectList[static_cast<std::size_t>(idx)]->SetActive(true);
      ++idx;
      if (idx >= static_cast<int>(gateList.size())) break;
      gate = gateList[static_cast<std::size_t>(idx)].get();
      slimeGoast->SetActive(false);
      slimeGoast = goastList[static_cast<std::size_t>(idx)];
      if (slimeGoast) {
        slimeGoast->SetActive(true);
        slimeGoast->transform().eulerAngles(slime->eulerAngles());
        slimeGoast->transform().localScale(slime->localScale());
      }
    }

    slime->position(slime->position() + Vector3(0.0f, 0.0f, 1.0f) * kForwardSpeed * Time::deltaTime());
    mainCamera->transform().position(slime->position() + diff);
    if (slimeGoast) {
      slimeGoast->transform().eulerAngles(slime->eulerAngles());
      slimeGoast->transform().localScale(slime->localScale());
    }
    co_await NextFrame{};
  }

  // Level end: glide on, store the next level, pause, fade to it.
  const Vector3 start = slime->position();
  const Vector3 end = start + Vector3(0.0f, 0.0f, 1.0f) * kGlideLength;
  co_await SimpleEasing::WaitForEasing(
      [this, start, end](float t) { slime->position(Vec::Lerp(start, end, t)); }, kGlideSeconds,
      SimpleEasing::QuartOut, false);
  const int level = LevelProgression::Advance();
  co_await WaitForSeconds{kPauseBeforeFade};
  Fade::LoadScene(LevelProgression::SceneName(level));
}

Routine GameController::revertScaleLoop() {
  const float startV = v;
  const Vector3 startAngle = slime->eulerAngles();
  co_await SimpleEasing::WaitForEasing(
      [this, startV, startAngle](float t) {
        v = startV + (0.0f - startV) * t;
        slime->localScale(SlimeFigure::RevertScale(v, slime->localScale().z));
        slime->eulerAngles(Vec::Lerp(startAngle, Vector3(0.0f), t));
      },
      startV * kRevertSecondsPerV, SimpleEasing::BackOut, false);
  PlaceSideSensors(*colliderL, *colliderR, 0.0f);
}

void GameController::onTriggerEnter(CollisionReceiver& /*receiver*/, Collider& collider) {
  const Vector3 p = collider.ClosestPointOnBounds(slime->position());
  if (const SceneObject* prefab = hitEffectPrefab.get()) Spawn(hitEffectPrefab, p, prefab->transform().rotation());
  StopRoutine(moveCoroutine);
  StartRoutine(revertScaleLoop());
  StartRoutine(collisionLoop());
  if (slimeGoast) slimeGoast->SetActive(false);
  StartRoutine(failLoop());
}

Routine GameController::collisionLoop() {
  const Vector3 startPos = slime->position();
  const Vector3 endPos(startPos.x, kRecoilFloorY, startPos.z - kRecoilBack);
  co_await SimpleEasing::WaitForEasing(
      [this, startPos, endPos](float t) {
        const float s = std::min(3.0f * t, 1.0f);
        const Vector3 scale = slime->localScale();
        slime->localScale(Vector3(scale.x, scale.y, Mathf::Lerp(0.5f, 1.0f, s)));
        slime->position(Vector3(startPos.x, Mathf::Lerp(startPos.y, endPos.y, SimpleEasing::QuartIn(t)),
                                Mathf::Lerp(startPos.z, endPos.z, t)));
      },
      kRecoilSeconds, SimpleEasing::Liner, false);
}

Routine GameController::failLoop() {
  co_await WaitForSeconds{kReloadSeconds};
  Fade::LoadScene();
}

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
