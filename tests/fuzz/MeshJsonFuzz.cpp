// The tool's mesh dumps: a clear error or a mesh; a mesh read is written by our encoder and read
// back to the same buffers.
#include "FuzzCheck.h"
#include "engine/graphics/Mesh.h"
#include "metaball/io/MeshJsonEncoder.h"
#include "metaball/io/MeshJsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace sg;
  fuzz::Quiet();
  Mesh mesh;
  const Result<void> read = MeshJsonReader::Parse(fuzz::Text(data, size), "mesh.json", mesh);
  if (read.HasError()) {
    fuzz::CheckErrorLine(read.GetError());
    return 0;
  }
  const std::string written = MeshJsonEncoder::Encode(mesh);
  Mesh again;
  const Result<void> reread = MeshJsonReader::Parse(written, "written.json", again);
  fuzz::Check(reread.IsValid(), "our own mesh dump does not read back: " + (reread.HasError() ? reread.GetError() : ""));
  fuzz::Check(MeshJsonEncoder::Encode(again) == written, "our own mesh dump changes when read back");
  return 0;
}
