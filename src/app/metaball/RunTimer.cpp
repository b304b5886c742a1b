/*
 * Times repeated runs with the steady clock, which system clock changes do not disturb, and sums
 * them up as median and minimum. Report sorts its own copy, so the caller's list stays in run
 * order.
 */
#include "app/metaball/RunTimer.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace sg::RunTimer {

std::vector<double> Time(int n, const std::function<void()>& call, const std::function<void()>& before) {
  // A count below 1 still gives one run; Report needs at least one entry.
  std::vector<double> ms(static_cast<size_t>(std::max(n, 1)));
  for (double& m : ms) {
    if (before) before();
    const auto start = std::chrono::steady_clock::now();
    call();
    m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  return ms;
}

std::string Report(std::vector<double> milliseconds) {
  std::sort(milliseconds.begin(), milliseconds.end());
  const size_t n = milliseconds.size();
  // An even count averages the middle two: 1, 2, 3, 4 gives 2.5.
  const double median = n % 2 == 1 ? milliseconds[n / 2] : (milliseconds[n / 2 - 1] + milliseconds[n / 2]) / 2.0;
  return fmt::format("build ms: median {:.3f} min {:.3f} ({} runs)", median, milliseconds.front(), n);
}

}  // namespace sg::RunTimer
