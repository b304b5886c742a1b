#include "anim/SimpleEasing.h"
#include "engine/core/Assert.h"
#include "engine/core/Time.h"

namespace sg {

SimpleEasing::WaitForEasing::WaitForEasing(ValueCallback onValueChange, float duration, float (*func)(float),
                                           bool isUnscaledTime)
    : WaitForEasing(Stored{}, std::move(onValueChange), duration, EasingFunction(func), isUnscaledTime) {}

SimpleEasing::WaitForEasing::WaitForEasing(Stored, ValueCallback onValueChange, float duration,
                                           EasingFunction func, bool isUnscaledTime)
    : routine(Routine()),
      onValueChange(std::move(onValueChange)),
      func(std::move(func)),
      duration(duration),
      isUnscaledTime(isUnscaledTime) {
  SG_ASSERT(this->onValueChange, "WaitForEasing needs a value callback");
  SG_ASSERT(this->func, "WaitForEasing needs an easing function");
  // The plain 0, not func(0): the animated value starts at its start whatever the curve.
  this->onValueChange(0.0f);
}

SimpleEasing::WaitForEasing::SteppingRoutine SimpleEasing::WaitForEasing::Routine() { return {}; }

bool SimpleEasing::WaitForEasing::keepWaiting() {
  using State = SteppingRoutine::State;
  switch (routine.state) {
    case State::Fresh:
      // The poll in the frame of the hand-over takes no time.
      routine.tm = 0.0f;
      routine.state = State::Running;
      break;
    case State::Running:
      routine.tm += isUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
      // The fraction is not clamped: the last frame can overrun the duration.
      onValueChange(func(routine.tm / duration));
      break;
    case State::Finished:
      return false;
  }
  // Written as a negation so that a duration that is 0, negative or not a number ends here.
  if (!(routine.tm < duration)) {
    routine.state = State::Finished;  // before the callback, which may poll again
    onValueChange(1.0f);
    return false;
  }
  return true;
}

}  // namespace sg
