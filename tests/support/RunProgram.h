#pragma once
// Runs one of the project's executables (built next to the test binary) and captures its
// standard output and exit status.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace sg::test {

struct ProgramResult {
  int exitCode = -1;
  std::string output;  ///< standard output and standard error
};

/// Folder of the running test executable (bin/ of the build).
inline std::filesystem::path BinDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

/// Runs a shell command, capturing both of its streams.
inline ProgramResult RunShell(const std::string& shellCommand) {
  const std::string command = "(" + shellCommand + ") 2>&1";
  ProgramResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

/// Runs "bin/<program> <args>" through the shell; args must be quoted by the caller.
inline ProgramResult RunProgram(const std::string& program, const std::string& args) {
  return RunShell("'" + (BinDir() / program).string() + "' " + args);
}

/// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "slimegate-test-XXXXXX").string();
    _path = mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return _path; }
  std::filesystem::path operator/(const std::string& name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};

}  // namespace sg::test
