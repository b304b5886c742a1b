#pragma once
// Reading a whole input file into memory, with a message naming the file on failure.
#include "engine/core/Result.h"

#include <filesystem>
#include <string>

namespace sg::InputText {

/// The bytes of the file at path; an error naming the path when it cannot be read.
Result<std::string> Read(const std::filesystem::path& path);

}  // namespace sg::InputText
