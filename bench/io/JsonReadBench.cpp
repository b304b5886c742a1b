// Reading large JSON inputs: a scripted input timeline and a metaball cells file (a chain, each
// cell the parent of the next), each at 200k and 1M items, both within the 64 MiB input limit.
// The time should grow in step with the size (a reader that revisits the items read so far
// takes minutes at 1M).
#include "engine/input/ScriptedInput.h"
#include "metaball/io/CellsFile.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace sg {
namespace {

std::string Timeline(int events) {
  std::string text = "{\"events\": [\n";
  for (int i = 0; i < events; ++i)
    text += fmt::format("{}{{\"frame\": {}, \"pointer\": \"{}\", \"x\": {}, \"y\": {}}}\n", i == 0 ? "" : ",", i + 1,
                        i == 0 ? "down" : "move", 100 + i % 300, 200 + i % 500);
  return text + "]}\n";
}

std::string Cells(int cells) {
  std::string text = "{\"cells\": [\n";
  for (int i = 0; i < cells; ++i)
    text += fmt::format("{}{{\"position\":[{},{},{}],\"radius\":0.5,\"parent\":{}}}\n", i == 0 ? "" : ",", i % 100,
                        (i / 100) % 100, i / 10000, i == 0 ? -1 : i - 1);
  return text + "]}\n";
}

void BM_ReadTimeline(benchmark::State& state) {
  const std::string text = Timeline(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Result<ScriptedInput> read = ScriptedInput::FromString(text);
    if (read.HasError()) state.SkipWithError(read.GetError().c_str());
    benchmark::DoNotOptimize(read);
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadTimeline)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ReadCells(benchmark::State& state) {
  const std::string text = Cells(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Result<std::vector<CellsFile::Cell>> read = CellsFile::Parse(text, "cells.json");
    if (read.HasError()) state.SkipWithError(read.GetError().c_str());
    benchmark::DoNotOptimize(read);
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadCells)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
