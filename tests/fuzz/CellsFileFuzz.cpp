// The tool's cells files: a clear error or cells, never a crash.
#include "FuzzCheck.h"
#include "metaball/io/CellsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  sg::fuzz::Quiet();
  const auto cells = sg::CellsFile::Parse(sg::fuzz::Text(data, size), "cells.json");
  if (cells.HasError()) sg::fuzz::CheckErrorLine(cells.GetError());
  return 0;
}
