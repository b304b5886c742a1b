/*
 * Runs coroutines on a component in a stepped world and compares the frame in which each part of
 * them ran. The routines write to their host's log, each note stamped with the current frame, so
 * the expected lists check order and timing together. A routine runs up to its first wait inside
 * StartRoutine, and the later parts run as the world steps. Handles are passed by pointer because
 * a routine's own handle exists only once StartRoutine has returned.
 */
#include "engine/routine/RoutineScheduler.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

// A component whose routines note each step with the frame it ran in.
struct Host : Component {
  std::vector<std::string> log;
  void Note(const std::string& s) { log.push_back(s + "@" + std::to_string(Time::frameCount())); }
};

// Answers true n times and then false: with n = 2, left is 2, 1 and 0 at the three polls.
struct Countdown : CustomWait {
  int polls = 0;
  int left;
  explicit Countdown(int n) : left(n) {}
  bool keepWaiting() override {
    ++polls;
    return left-- > 0;
  }
};

Routine Waits(Host& h) {
  h.Note("begin");
  co_await NextFrame{};
  h.Note("next");
  // Waiting from frame 1 with frames of 0.1 s, 0.2 s have passed at frame 3 and 0.3 s at frame 4,
  // the first to reach 0.25 s.
  co_await WaitForSeconds{0.25f};
  h.Note("seconds");
  co_await WaitForFixedUpdate{};
  h.Note("fixed");
  co_await Countdown(0);  // already done: no suspension
  h.Note("done-wait");
  co_await Countdown(2);  // polled at once (true), then next frame (true), then false
  h.Note("custom");
}

TEST(Routine, EachWaitResumesInItsFrame) {
  test::TestWorld t(0.1f);  // five physics steps per frame
  Host& h = t.Create().AddComponent<Host>();
  h.StartRoutine(Waits(h));
  EXPECT_EQ(h.log, std::vector<std::string>{"begin@0"}) << "the first step runs inside StartRoutine";
  t.Step(7);
  EXPECT_EQ(h.log, (std::vector<std::string>{"begin@0", "next@1", "seconds@4", "fixed@5", "done-wait@5", "custom@7"}));
}

Routine Forever(Host& h, RoutineHandle* self, bool stopSelf) {
  for (int i = 0;; ++i) {
    h.Note("tick" + std::to_string(i));
    // The handle is not assigned yet at i = 0, so the stop waits for the second pass. The body
    // still runs on to the next co_await, from which it never returns.
    if (stopSelf && i == 1) h.StopRoutine(*self);
    co_await NextFrame{};
  }
}

Routine Stopper(Host& h, RoutineHandle* victim) {
  co_await NextFrame{};
  h.StopRoutine(*victim);
  h.Note("stopped");
}

TEST(Routine, StoppedFromAnotherRoutineOrItselfNeverResumes) {
  for (bool self : {false, true}) {
    test::TestWorld t;
    Host& h = t.Create().AddComponent<Host>();
    RoutineHandle handle;
    handle = h.StartRoutine(Forever(h, &handle, self));
    // Started second, the stopper resumes after its victim in frame 1, which is why tick1 is still
    // logged before stopped.
    if (!self) h.StartRoutine(Stopper(h, &handle));
    t.Step(4);
    const std::vector<std::string> expected =
        self ? std::vector<std::string>{"tick0@0", "tick1@1"} : std::vector<std::string>{"tick0@0", "tick1@1", "stopped@1"};
    EXPECT_EQ(h.log, expected) << (self ? "stopping itself" : "stopped by another");
    EXPECT_FALSE(t.world.routines().IsRunning(handle));
  }
}

TEST(Routine, DestroyedComponentsRoutinesNeverResume) {
  test::TestWorld t;
  SceneObject& o = t.Create();
  Host& h = o.AddComponent<Host>();
  std::vector<std::string>* log = &h.log;
  RoutineHandle handle;
  handle = h.StartRoutine(Forever(h, &handle, false));
  t.Step();
  Object::Destroy(&o);
  // The log lives inside the component, so its size is read before the step that ends with the
  // component's destruction.
  const size_t before = log->size();
  t.Step();  // resumes once more in this frame (destruction is at its end), then never again
  EXPECT_EQ(t.world.routines().count(), 0);
  EXPECT_GE(before, 1u);
  t.Step(3);
  EXPECT_EQ(t.world.routines().count(), 0);
}

Routine Inner(Host& h) {
  co_await NextFrame{};
  co_await NextFrame{};
  h.Note("inner");
}

Routine Outer(Host& h) {
  // The inner routine starts at once and runs to its first wait before the outer one suspends. It
  // ends in frame 2, and the outer one resumes in the frame after.
  co_await WaitForRoutine{h.StartRoutine(Inner(h))};
  h.Note("outer");
}

TEST(Routine, WaitForAnotherRoutine) {
  test::TestWorld t;
  Host& h = t.Create().AddComponent<Host>();
  h.StartRoutine(Outer(h));
  t.Step(3);
  EXPECT_EQ(h.log, (std::vector<std::string>{"inner@2", "outer@3"}));
}

}  // namespace
}  // namespace sg
