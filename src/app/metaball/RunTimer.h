#pragma once
// Timing of a library call repeated for `--repeat N`: wall-clock time of each run, reported
// as one line that scripts can read.
#include <functional>
#include <string>
#include <vector>

namespace sg::RunTimer {

/// Runs call n times (n >= 1) and returns the duration of each run in milliseconds.
std::vector<double> Time(int n, const std::function<void()>& call);
/// "build ms: median M min m (N runs)", M and m with three decimals.
std::string Report(std::vector<double> milliseconds);

}  // namespace sg::RunTimer
