#pragma once
// Frame routines on C++20 coroutines. A routine function returns Routine; a component
// starts it (Component::StartRoutine), which runs its first step at once, inside the call.
// A step ends at a co_await of one of the waits below:
//   co_await NextFrame{};             resumes in the next frame, after Update
//   co_await WaitForFixedUpdate{};    resumes after the next physics step
//   co_await WaitForSeconds{1.5f};    resumes in the first frame at least that much scaled time later
//   co_await someCustomWait;          polled at once, then once per frame after Update; resumes
//                                     in the frame in which keepWaiting() first returns false
//   co_await WaitForRoutine{handle};  resumes in the first frame pass after that routine ended
// A temporary wait (co_await SomeWait(...)) lives across the suspension.
#include "engine/routine/CustomWait.h"

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <utility>

namespace sg {

class RoutineScheduler;

/// Identifies a started routine; default-constructed handles name none.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

struct NextFrame {};
struct WaitForFixedUpdate {};
struct WaitForSeconds {
  float seconds = 0.0f;  ///< scaled game time
};
struct WaitForRoutine {
  RoutineHandle routine;
};

enum class RoutineWait { None, NextFrame, FixedUpdate, Seconds, Custom, Routine };

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    RoutineWait wait = RoutineWait::None;
    int suspendFrame = 0;                ///< frame in which the routine suspended
    float resumeAt = 0.0f;               ///< for Seconds: scaled time to reach
    std::uint64_t resumeAfterStep = 0;   ///< for FixedUpdate: physics step to complete
    CustomWait* custom = nullptr;        ///< for Custom
    RoutineHandle awaited;               ///< for Routine

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    struct Suspend {
      bool ready = false;
      bool await_ready() const noexcept { return ready; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Suspend await_transform(NextFrame);
    Suspend await_transform(WaitForFixedUpdate);
    Suspend await_transform(WaitForSeconds w);
    Suspend await_transform(WaitForRoutine w);
    Suspend await_transform(CustomWait& w);
    template <std::derived_from<CustomWait> W>
    Suspend await_transform(W&& w) {
      return await_transform(static_cast<CustomWait&>(w));
    }
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : _handle(h) {}
  Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  /// Hands the coroutine over to a scheduler.
  std::coroutine_handle<promise_type> Release() { return std::exchange(_handle, {}); }

 private:
  std::coroutine_handle<promise_type> _handle;
};

}  // namespace sg
