// The build list: a clear error or entries, never a crash.
#include "FuzzCheck.h"
#include "engine/io/BuildListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  sg::fuzz::Quiet();
  const auto entries = sg::BuildListFile::Parse(sg::fuzz::Text(data, size));
  if (entries.HasError()) sg::fuzz::CheckErrorLine(entries.GetError());
  return 0;
}
