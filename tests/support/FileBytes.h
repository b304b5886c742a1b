#pragma once
// The whole content of a file a test wrote or a program left behind.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sg::test {

/// The file's bytes; empty when it cannot be read.
inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace sg::test
