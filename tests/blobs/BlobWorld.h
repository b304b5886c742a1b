#pragma once
// A world for the touch blob tests: one physics step per frame, a camera at (0, 0, -5)
// looking along +z, and a pointer aimed at world points through that camera.
#include "engine/core/SceneObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "support/TestWorld.h"

namespace sg::test {

class BlobWorld {
 public:
  static constexpr float kStep = 0.02f;  ///< one frame is one physics step

  BlobWorld() : t(kStep) {
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    SceneObject& eye = t.Create("Main Camera");
    eye.transform().position(Vector3(0.0f, 0.0f, -5.0f));
    camera = &eye.AddComponent<Camera>();
  }

  TestWorld t;
  Camera* camera = nullptr;

  /// The screen point whose ray passes through a world point.
  Vector2 ScreenOf(const Vector3& world) const {
    const Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  /// Presses (or, when held, moves) the pointer over a world point.
  void PointAt(const Vector3& world) {
    if (t.world.input().GetMouseButton(0))
      t.world.input().PointerMove(ScreenOf(world));
    else
      t.world.input().PointerDown(ScreenOf(world));
  }
  void Release() { t.world.input().PointerUp(); }
  /// Runs n frames (n physics steps).
  void Step(int n = 1) { t.Step(n); }
};

}  // namespace sg::test
