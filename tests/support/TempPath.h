#pragma once
// A scratch path under the system's temporary folder named after the running test and the
// process, so that two test runs on one machine (two checkouts, say) never share a folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace sg::test {

/// "<prefix>-<pid>-<suite>-<test>" in the temporary folder; removed first if it exists.
inline std::filesystem::path FreshTempPath(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + "-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(path);
  return path;
}

}  // namespace sg::test
