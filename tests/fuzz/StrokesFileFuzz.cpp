// The tool's strokes files: a clear error or a surface within the sample limit, never a crash.
#include "FuzzCheck.h"
#include "metaball/io/StrokesFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using sg::StrokesFile;
  sg::fuzz::Quiet();
  const auto contents = StrokesFile::Parse(sg::fuzz::Text(data, size), "strokes.json");
  if (contents.HasError()) {
    sg::fuzz::CheckErrorLine(contents.GetError());
    return 0;
  }
  for (const auto& stroke : contents.Get().strokes)
    sg::fuzz::Check(stroke.scale.x != 0.0f && stroke.scale.y != 0.0f && stroke.scale.z != 0.0f,
                    "a stroke with a scale of 0 was accepted");
  return 0;
}
