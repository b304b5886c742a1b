#pragma once
// Reading a whole input file into memory, with a message naming the file on failure.
#include <filesystem>
#include <string>

namespace sg::InputText {

/// Reads the file at path into out; returns a message naming the path, empty on success.
std::string Read(const std::filesystem::path& path, std::string& out);

}  // namespace sg::InputText
