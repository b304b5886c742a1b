#pragma once
// The pieces the sample tests share: input fed frame by frame from a function, and a
// first-person player (a character controller with its camera at eye height).
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Camera.h"
#include "engine/input/InputSource.h"
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsComponents.h"
#include "metaball/model/MetaballComponents.h"
#include "samples/SampleComponents.h"
#include "support/TestWorld.h"

#include <functional>
#include <memory>
#include <utility>

namespace sg::test {

/// A test world that can clone (and save) every component type the samples use.
class SampleWorld : public TestWorld {
 public:
  SampleWorld() {
    ComponentRegistry& r = world.componentRegistry();
    RegisterEngineCoreComponents(r);
    RegisterPhysicsComponents(r);
    RegisterMetaballComponents(r);
    RegisterSampleComponents(r);
  }
};

/// Calls its function with the state and the frame number at every input step.
class FrameInput final : public InputSource {
 public:
  explicit FrameInput(std::function<void(InputState&, int)> feed) : _feed(std::move(feed)) {}
  void Poll(InputState& state, int frame, float /*time*/) override { _feed(state, frame); }

 private:
  std::function<void(InputState&, int)> _feed;
};

/// Feeds the world's input from feed(state, frame) from now on.
inline void FeedInput(TestWorld& t, std::function<void(InputState&, int)> feed) {
  t.world.SetInputSource(std::make_unique<FrameInput>(std::move(feed)));
}

/// Presses key in the given frame (released in the next one).
inline void TapKey(InputState& state, int frame, int at, KeyCode key) {
  if (frame == at) state.KeyDown(key);
  if (frame == at + 1) state.KeyUp(key);
}

struct Player {
  SceneObject* body;
  CharacterController* cc;
  Camera* camera;
};

/// A controller whose capsule (height 2) has its centre at feet + 1 and a camera at feet +
/// 1.6 looking along forward; with floor, a box floor whose top is at the feet.
inline Player MakePlayer(TestWorld& t, const Vector3& feet, const Vector3& forward, bool floor = true) {
  if (floor) {
    SceneObject& ground = t.Create("Floor");
    ground.transform().position(feet - Vector3(0.0f, 0.5f, 0.0f));
    ground.AddComponent<BoxCollider>().size = Vector3(40.0f, 1.0f, 40.0f);
  }
  SceneObject& body = t.Create("Player");
  body.transform().position(feet + Vector3(0.0f, 1.0f, 0.0f));
  CharacterController& cc = body.AddComponent<CharacterController>();
  SceneObject& eye = t.Create("Camera");
  eye.transform().SetParent(&body.transform(), false);
  eye.transform().localPosition(Vector3(0.0f, 0.6f, 0.0f));
  eye.transform().rotation(Rot::LookRotation(forward));
  return {&body, &cc, &eye.AddComponent<Camera>()};
}

}  // namespace sg::test
