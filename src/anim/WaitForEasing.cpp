#include "anim/SimpleEasing.h"
#include "engine/core/Assert.h"
#include "engine/core/Time.h"

namespace sg {

// The parameters carry a trailing underscore where a member has their name.
SimpleEasing::WaitForEasing::WaitForEasing(ValueCallback onValueChange_, float duration_, float (*func_)(float),
                                           bool isUnscaledTime_)
    : WaitForEasing(Stored{}, std::move(onValueChange_), duration_, EasingFunction(func_), isUnscaledTime_) {}

SimpleEasing::WaitForEasing::WaitForEasing(Stored, ValueCallback onValueChange_, float duration_,
                                           EasingFunction func_, bool isUnscaledTime_)
    : routine(Routine()),
      onValueChange(std::move(onValueChange_)),
      func(std::move(func_)),
      duration(duration_),
      isUnscaledTime(isUnscaledTime_) {
  SG_ASSERT(onValueChange, "WaitForEasing needs a value callback");
  SG_ASSERT(func, "WaitForEasing needs an easing function");
  // The plain 0, not func(0): the animated value starts at its start whatever the curve.
  onValueChange(0.0f);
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
