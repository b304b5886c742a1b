#pragma once
// What every fuzz target holds a reader to: an error is one non-empty line, and a broken promise
// stops the run with the reason (libFuzzer keeps the input that did it).
#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace sg::fuzz {

/// Stops the run, printing why; the fuzzer saves the input as a crash.
[[noreturn]] inline void Fail(std::string_view why) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(why.size()), why.data());
  std::abort();
}

inline void Check(bool holds, std::string_view why) {
  if (!holds) Fail(why);
}

/// A clear error: one line, not empty.
inline void CheckErrorLine(const std::string& message) {
  Check(!message.empty(), "an empty error message");
  Check(message.find('\n') == std::string::npos, "an error message of several lines: " + message);
}

inline std::string_view Text(const std::uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// Logged errors are expected here; keep them off the fuzzer's output.
inline void Quiet() {
  static const bool once = [] {
    Debug::SetEcho(false);
    return true;
  }();
  static_cast<void>(once);
}

/// A scratch folder of this process for targets that read files, made once and removed at exit.
inline const std::filesystem::path& ScratchFolder() {
  // Never destroyed, so that it is still there when the exit handler removes the folder.
  static const std::filesystem::path* const dir = [] {
    auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("sg-fuzz-" + std::to_string(::getpid())));
    std::filesystem::create_directories(*d);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return d;
  }();
  return *dir;
}

}  // namespace sg::fuzz
