#include "engine/core/Time.h"

namespace sg {
namespace {
Clock gDefaultClock;
Clock* gCurrent = &gDefaultClock;
}  // namespace

Clock::Scope::Scope(Clock& clock) : _previous(gCurrent) { gCurrent = &clock; }
Clock::Scope::~Scope() { gCurrent = _previous; }

Clock& Time::current() { return *gCurrent; }
float Time::deltaTime() { return gCurrent->inFixedStep ? gCurrent->fixedDeltaTime : gCurrent->deltaTime; }
float Time::unscaledDeltaTime() { return gCurrent->unscaledDeltaTime; }
float Time::time() { return gCurrent->time; }
float Time::unscaledTime() { return gCurrent->unscaledTime; }
float Time::realtimeSinceStartup() { return static_cast<float>(gCurrent->realtimeSinceStartup); }
float Time::timeScale() { return gCurrent->timeScale; }
void Time::timeScale(float scale) { gCurrent->timeScale = scale < 0.0f ? 0.0f : scale; }
float Time::fixedDeltaTime() { return gCurrent->fixedDeltaTime; }
int Time::frameCount() { return gCurrent->frameCount; }
int Time::targetFrameRate() { return gCurrent->targetFrameRate; }
void Time::targetFrameRate(int fps) { gCurrent->targetFrameRate = fps; }

}  // namespace sg
