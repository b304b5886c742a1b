#include "metaball/io/InputText.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sg::InputText {

Result<std::string> Read(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    return Failure{fmt::format("{}: is a folder, not a file", path.string())};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure{fmt::format("{}: cannot open: {}", path.string(), std::strerror(errno))};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Failure{fmt::format("{}: cannot read", path.string())};
  return std::move(text).str();
}

}  // namespace sg::InputText
