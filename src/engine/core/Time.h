#pragma once
// Game time. The frame loop owns a Clock and makes it current while it runs a frame;
// Time's static accessors read the current engine context's clock (a test may install its
// own with ContextBinding<&EngineContext::clock>).
namespace sg {

struct Clock {
  float deltaTime = 0.0f;           ///< scaled frame time, seconds
  float unscaledDeltaTime = 0.0f;   ///< frame time ignoring the time scale, seconds
  float time = 0.0f;                ///< scaled seconds since start
  float unscaledTime = 0.0f;        ///< unscaled seconds since start
  double realtimeSinceStartup = 0;  ///< wall-clock seconds since start
  float timeScale = 1.0f;
  float fixedDeltaTime = 0.02f;     ///< physics step, seconds
  bool inFixedStep = false;         ///< deltaTime reads fixedDeltaTime inside a physics step
  int frameCount = 0;
  int targetFrameRate = -1;  ///< -1: platform default
};

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static float unscaledTime();
  static float realtimeSinceStartup();
  static float timeScale();
  static void timeScale(float scale);
  static float fixedDeltaTime();
  static int frameCount();
  static int targetFrameRate();
  static void targetFrameRate(int fps);
  /// The current clock (a default one when no frame loop runs).
  static Clock& current();
};

}  // namespace sg
