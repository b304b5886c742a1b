#pragma once
// Runs frame routines: starts them (first step inside the call), resumes them at the
// frame loop's resume points and destroys their frames when they end or are stopped.
// A frame is never destroyed while it runs: stopping a running routine marks it, and
// the scheduler destroys it once its step returns.
#include "engine/routine/Routine.h"

#include <map>
#include <memory>
#include <vector>

namespace sg {

class Object;

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Starts a routine owned by owner (may be null) and runs its first step now.
  RoutineHandle Start(Routine routine, const Object* owner);
  /// Stops a routine; it never resumes. Unknown or finished handles are ignored.
  void Stop(RoutineHandle handle);
  void StopAllOwnedBy(const Object* owner);
  void StopAll();
  /// True while the routine has not ended and was not stopped.
  bool IsRunning(RoutineHandle handle) const;
  int count() const { return static_cast<int>(_entries.size()); }

  /// Resumes routines waiting for a physics step (called after each step).
  void ResumeAfterPhysicsStep();
  /// Resumes routines waiting for the next frame, for seconds or on a custom wait.
  void ResumeFrameWaits();

  // Set by the frame loop.
  int frame = 0;                  ///< frame number
  float time = 0.0f;              ///< scaled time at this frame
  std::uint64_t physicsStep = 0;  ///< number of physics steps begun so far
  bool inPhysicsStep = false;     ///< true from FixedUpdate to the end of the step

 private:
  struct Entry {
    std::coroutine_handle<Routine::promise_type> handle;
    const Object* owner = nullptr;
    bool running = false;
    bool stopped = false;
  };
  using Wake = bool (RoutineScheduler::*)(const Routine::promise_type&) const;
  void ResumeWhere(Wake wake);
  void Resume(std::uint64_t id);
  void Finish(std::uint64_t id);
  bool WakesAfterStep(const Routine::promise_type& p) const;
  bool WakesThisFrame(const Routine::promise_type& p) const;

  std::map<std::uint64_t, std::unique_ptr<Entry>> _entries;  ///< by id: start order
  std::uint64_t _nextId = 1;
  std::vector<std::uint64_t> _snapshot;
};

}  // namespace sg
