/*
 * Passes on the text that FileText reads, and on failure puts the path ahead of its message.
 */
#include "metaball/io/InputText.h"

#include "engine/io/FileText.h"

#include <fmt/format.h>

namespace sg::InputText {

Result<std::string> Read(const std::filesystem::path& path) {
  Result<std::string> text = FileText::Read(path);
  if (text.HasError()) return Failure{fmt::format("{}: {}", path.string(), text.GetError())};
  return text;
}

}  // namespace sg::InputText
