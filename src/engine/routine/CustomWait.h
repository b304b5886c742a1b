#pragma once
// A wait that a frame routine can co_await: the scheduler polls keepWaiting() at once, in
// the frame of the suspension, then once per frame, and resumes the routine in the frame in
// which it first returns false.
namespace sg {

class CustomWait {
 public:
  virtual ~CustomWait() = default;
  /// True while the routine must stay suspended.
  virtual bool keepWaiting() = 0;
};

}  // namespace sg
