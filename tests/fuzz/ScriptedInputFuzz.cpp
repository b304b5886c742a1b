// Scripted input files: a clear error or a timeline, never a crash.
#include "FuzzCheck.h"
#include "engine/input/ScriptedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  sg::fuzz::Quiet();
  const auto script = sg::ScriptedInput::FromString(sg::fuzz::Text(data, size), "input.json");
  if (script.HasError()) sg::fuzz::CheckErrorLine(script.GetError());
  return 0;
}
