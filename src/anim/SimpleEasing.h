#pragma once
// Easing curves: stateless maps from a normalised time t (0 at the start of a motion, 1 at its
// end) to a progress value, in single precision. Every curve comes in three forms: the scalar
// f(t); a range form start + (end - start) * f(time / duration); and a vector form that applies
// the one factor f(time / duration) to all three components. No form checks its input: outside
// [0, 1] the formulas extrapolate, and a duration of 0 gives a non-finite ratio.
// WaitForEasing feeds such a curve to a callback over time while a frame routine waits on it.
#include "engine/math/Vector.h"
#include "engine/routine/CustomWait.h"

#include <functional>
#include <type_traits>
#include <utility>

namespace sg {

class SimpleEasing {
 public:
  class WaitForEasing;

  /// pi / 2 in single precision; the sine curves turn t into an angle with it.
  static constexpr float PI2 = 1.5707963705062866f;

  SimpleEasing() = default;

  /// f(t) = t. The name is the system's own.
  static float Liner(float t);
  static float Liner(float start, float end, float duration, float time);
  static Vector3 Liner(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = t * t.
  static float QuadIn(float t);
  static float QuadIn(float start, float end, float duration, float time);
  static Vector3 QuadIn(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = 1 - (1 - t)^2.
  static float QuadOut(float t);
  static float QuadOut(float start, float end, float duration, float time);
  static Vector3 QuadOut(Vector3 start, Vector3 end, float duration, float time);

  /// QuadIn on the first half, QuadOut on the second.
  static float QuadInOut(float t);
  static float QuadInOut(float start, float end, float duration, float time);
  static Vector3 QuadInOut(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = t^3.
  static float CubicIn(float t);
  static float CubicIn(float start, float end, float duration, float time);
  static Vector3 CubicIn(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = 1 - (1 - t)^3.
  static float CubicOut(float t);
  static float CubicOut(float start, float end, float duration, float time);
  static Vector3 CubicOut(Vector3 start, Vector3 end, float duration, float time);

  /// CubicIn on the first half, CubicOut on the second.
  static float CubicInOut(float t);
  static float CubicInOut(float start, float end, float duration, float time);
  static Vector3 CubicInOut(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = t^4.
  static float QuartIn(float t);
  static float QuartIn(float start, float end, float duration, float time);
  static Vector3 QuartIn(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = 1 - (1 - t)^4.
  static float QuartOut(float t);
  static float QuartOut(float start, float end, float duration, float time);
  static Vector3 QuartOut(Vector3 start, Vector3 end, float duration, float time);

  /// QuartIn on the first half, QuartOut on the second.
  static float QuartInOut(float t);
  static float QuartInOut(float start, float end, float duration, float time);
  static Vector3 QuartInOut(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = t^5.
  static float QuintIn(float t);
  static float QuintIn(float start, float end, float duration, float time);
  static Vector3 QuintIn(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = 1 - (1 - t)^5.
  static float QuintOut(float t);
  static float QuintOut(float start, float end, float duration, float time);
  static Vector3 QuintOut(Vector3 start, Vector3 end, float duration, float time);

  /// QuintIn on the first half, QuintOut on the second.
  static float QuintInOut(float t);
  static float QuintInOut(float start, float end, float duration, float time);
  static Vector3 QuintInOut(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = 1 - cos(t * pi / 2).
  static float SineIn(float t);
  static float SineIn(float start, float end, float duration, float time);
  static Vector3 SineIn(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = sin(t * pi / 2).
  static float SineOut(float t);
  static float SineOut(float start, float end, float duration, float time);
  static Vector3 SineOut(Vector3 start, Vector3 end, float duration, float time);

  /// f(t) = (1 - cos(t * pi)) / 2.
  static float SineInOut(float t);
  static float SineInOut(float start, float end, float duration, float time);
  static Vector3 SineInOut(Vector3 start, Vector3 end, float duration, float time);

  /// Dips below 0 (to about -0.0998) before rising to 1.
  static float BackIn(float t);
  static float BackIn(float start, float end, float duration, float time);
  static Vector3 BackIn(Vector3 start, Vector3 end, float duration, float time);

  /// Overshoots 1 (to about 1.0998) before settling on it.
  static float BackOut(float t);
  static float BackOut(float start, float end, float duration, float time);
  static Vector3 BackOut(Vector3 start, Vector3 end, float duration, float time);

  /// Dips at the start and overshoots at the end, with a smaller overshoot amount.
  static float BackInOut(float t);
  static float BackInOut(float start, float end, float duration, float time);
  static Vector3 BackInOut(Vector3 start, Vector3 end, float duration, float time);

  /// Quarter circle, flat at the start; not a number for |t| > 1.
  static float CircIn(float t);
  static float CircIn(float start, float end, float duration, float time);
  static Vector3 CircIn(Vector3 start, Vector3 end, float duration, float time);

  /// Quarter circle, flat at the end; not a number for t < 0 or t > 2.
  static float CircOut(float t);
  static float CircOut(float start, float end, float duration, float time);
  static Vector3 CircOut(Vector3 start, Vector3 end, float duration, float time);

  /// CircIn on the first half, CircOut on the second.
  static float CircInOut(float t);
  static float CircInOut(float start, float end, float duration, float time);
  static Vector3 CircInOut(Vector3 start, Vector3 end, float duration, float time);

  /// Bounces that grow towards the end: 1 - BounceOut(1 - t).
  static float BounceIn(float t);
  static float BounceIn(float start, float end, float duration, float time);
  static Vector3 BounceIn(Vector3 start, Vector3 end, float duration, float time);

  /// Falls to 1 and bounces back three times, each bounce smaller.
  static float BounceOut(float t);
  static float BounceOut(float start, float end, float duration, float time);
  static Vector3 BounceOut(Vector3 start, Vector3 end, float duration, float time);

  /// BounceIn on the first half, BounceOut on the second.
  static float BounceInOut(float t);
  static float BounceInOut(float start, float end, float duration, float time);
  static Vector3 BounceInOut(Vector3 start, Vector3 end, float duration, float time);

  /// Growing oscillation (period 0.3); returns t itself within half a millionth of 0 or 1.
  static float ElasticIn(float t);
  static float ElasticIn(float start, float end, float duration, float time);
  static Vector3 ElasticIn(Vector3 start, Vector3 end, float duration, float time);

  /// Decaying oscillation about 1 (period 0.3); returns t itself within half a millionth of 0 or 1.
  static float ElasticOut(float t);
  static float ElasticOut(float start, float end, float duration, float time);
  static Vector3 ElasticOut(Vector3 start, Vector3 end, float duration, float time);

  /// Both oscillations (period 0.45); about 0.0000848 at 0 and 0.9999152 at 1.
  static float ElasticInOut(float t);
  static float ElasticInOut(float start, float end, float duration, float time);
  static Vector3 ElasticInOut(Vector3 start, Vector3 end, float duration, float time);

 private:
  static float powIn(float p, float t);
  static float powOut(float p, float t);
  static float powInOut(float p, float t);
  static float bounceOut(float t);
  static float bounceIn(float t);
};

/// Drives one eased animation over a fixed time and is the custom wait of the frame routine
/// that runs it: each poll advances the elapsed time by one frame, passes func(elapsed /
/// duration) to onValueChange, and keeps the routine waiting until the duration is reached.
/// The callback sees 0 at construction, one value per frame (the last from a fraction of 1 or
/// more, not clamped) and finally exactly 1. It keeps no pointer to itself, so it can be a
/// temporary in a co_await expression, copied or moved.
class SimpleEasing::WaitForEasing : public CustomWait {
 public:
  using ValueCallback = std::function<void(float)>;
  using EasingFunction = std::function<float(float)>;

  /// Starts the animation: calls onValueChange(0) at once; the first poll takes no time.
  /// Takes any SimpleEasing curve by name (SimpleEasing::QuadOut).
  WaitForEasing(ValueCallback onValueChange, float duration, float (*func)(float), bool isUnscaledTime);
  /// Same, with any callable from float to float as the curve.
  template <class F>
    requires std::is_invocable_r_v<float, F&, float>
  WaitForEasing(ValueCallback onValueChange_, float duration_, F func_, bool isUnscaledTime_)
      : WaitForEasing(Stored{}, std::move(onValueChange_), duration_, EasingFunction(std::move(func_)),
                      isUnscaledTime_) {}

  /// One step of the animation; true while it runs, false from the poll that reaches the end.
  bool keepWaiting() override;

 private:
  /// Elapsed time and step state of the one run; it cannot be restarted.
  struct SteppingRoutine {
    enum class State { Fresh, Running, Finished };
    float tm = 0.0f;  ///< elapsed seconds
    State state = State::Fresh;
  };
  struct Stored {};

  WaitForEasing(Stored, ValueCallback onValueChange, float duration, EasingFunction func, bool isUnscaledTime);
  static SteppingRoutine Routine();

  SteppingRoutine routine;
  ValueCallback onValueChange;
  EasingFunction func;
  float duration = 0.0f;        ///< seconds
  bool isUnscaledTime = false;  ///< true: counts frame time unaffected by the time scale
};

}  // namespace sg
