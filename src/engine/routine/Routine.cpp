/*
 * Turns what a frame routine awaits into a wait recorded on its promise: the kind, the frame it
 * began in and what ends it. The scheduler pointer must be set before such a wait is recorded, as
 * the current frame, time and step are read through it. Routine owns the coroutine and destroys
 * it.
 */
#include "engine/routine/Routine.h"

#include "engine/core/Log.h"
#include "engine/routine/RoutineScheduler.h"

#include <exception>
#include <string>

namespace sg {

// Rethrowing recovers the exception's type for the log; it goes no further, so whoever resumed the
// routine does not see it.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::LogError(std::string("frame routine ended by an exception: ") + e.what());
  } catch (...) {
    Debug::LogError("frame routine ended by an exception");
  }
}

Routine::promise_type::Suspend Routine::promise_type::await_transform(NextFrame) {
  wait = RoutineWait::NextFrame;
  suspendFrame = scheduler->frame;
  return {};
}

// With physicsStep at 7, a wait begun inside the step stores 7 and one begun outside stores 8.
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitForFixedUpdate) {
  wait = RoutineWait::FixedUpdate;
  suspendFrame = scheduler->frame;
  // Inside a physics step the wait ends with that step; outside it, with the next one.
  resumeAfterStep = scheduler->inPhysicsStep ? scheduler->physicsStep : scheduler->physicsStep + 1;
  return {};
}

Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitForSeconds w) {
  wait = RoutineWait::Seconds;
  suspendFrame = scheduler->frame;
  resumeAt = scheduler->time + w.seconds;
  return {};
}

Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitForRoutine w) {
  wait = RoutineWait::Routine;
  suspendFrame = scheduler->frame;
  awaited = w.routine;
  return {};
}

Routine::promise_type::Suspend Routine::promise_type::await_transform(CustomWait& w) {
  // Polled at once: a wait that is already over does not suspend at all.
  if (!w.keepWaiting()) return {true};
  wait = RoutineWait::Custom;
  suspendFrame = scheduler->frame;
  // Only the address is kept, so the awaited object must outlive the suspension.
  custom = &w;
  return {};
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (_handle) _handle.destroy();
    // Emptying the source leaves one owner, so the coroutine is destroyed once.
    _handle = std::exchange(other._handle, {});
  }
  return *this;
}

Routine::~Routine() {
  if (_handle) _handle.destroy();
}

}  // namespace sg
