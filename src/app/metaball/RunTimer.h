#pragma once
// Timing of a library call repeated for `--repeat N`: wall-clock time of each run, reported
// as one line that scripts can read.
#include <functional>
#include <string>
#include <vector>

namespace sg::RunTimer {

/// Most runs a --repeat may ask for: enough for a stable median, and a bounded timing list.
inline constexpr int kMaxRuns = 10000;

/// Runs call n times (n >= 1) and returns the duration of each run in milliseconds; before,
/// when given, runs untimed ahead of every run (to clear what the previous run left).
std::vector<double> Time(int n, const std::function<void()>& call, const std::function<void()>& before = {});
/// "build ms: median M min m (N runs)", M and m with three decimals.
std::string Report(std::vector<double> milliseconds);

}  // namespace sg::RunTimer
