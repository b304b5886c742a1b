/*
 * Every accessor looks up the current engine context's clock on each call, so readings follow
 * whichever clock is bound at that moment.
 */
#include "engine/core/Time.h"

#include "engine/core/EngineContext.h"

namespace sg {
namespace {
Clock& Current() { return *EngineContext::Current().clock; }
}  // namespace

Clock& Time::current() { return Current(); }
float Time::deltaTime() {
  const Clock& c = Current();
  // During a physics step of 0.02 s, a 0.05 s frame still reads 0.02 here.
  return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
float Time::unscaledDeltaTime() { return Current().unscaledDeltaTime; }
float Time::time() { return Current().time; }
float Time::unscaledTime() { return Current().unscaledTime; }
float Time::realtimeSinceStartup() { return static_cast<float>(Current().realtimeSinceStartup); }
float Time::timeScale() { return Current().timeScale; }
// Negative scales are stored as 0, so -0.5 pauses scaled time instead of running it backwards.
void Time::timeScale(float scale) { Current().timeScale = scale < 0.0f ? 0.0f : scale; }
float Time::fixedDeltaTime() { return Current().fixedDeltaTime; }
int Time::frameCount() { return Current().frameCount; }
int Time::targetFrameRate() { return Current().targetFrameRate; }
void Time::targetFrameRate(int fps) { Current().targetFrameRate = fps; }

}  // namespace sg
