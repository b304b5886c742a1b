#pragma once
// A world made current for a test in an engine context of its own, stepped frame by frame
// with a fixed frame time. Log captures, the screen size, settings and object ids set while
// it lives stay in its context and end with it; so make it first, then the LogCapture or the
// SettingsStore::Scope its frames should use.
#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace sg::test {

class TestWorld {
  // Declared first: the world belongs to the context current when it is made.
  EngineContext _context;
  EngineContext::Scope _contextScope{_context};

 public:
  explicit TestWorld(float frameTime = 1.0f / 60.0f) : _dt(frameTime), _scope(world) {}
  World world;

  /// Runs n frames.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) world.Step(_dt);
  }
  SceneObject& Create(const std::string& name = "GameObject") { return world.CreateObject(name); }
  int frame() { return world.clock().frameCount; }

 private:
  float _dt;
  World::Scope _scope;
};

}  // namespace sg::test
