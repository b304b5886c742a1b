/*
 * Reads a list of strokes, sculpts them into a surface and writes the resulting mesh. Register
 * binds the options to the fields that Run uses later. Run passes StrokesSculpt two callbacks, one
 * that repeats and times the work and one that reports progress, and each failure ends it before
 * the next stage.
 */
#include "app/metaball/SculptCommand.h"

#include "app/metaball/RunTimer.h"
#include "engine/graphics/Mesh.h"
#include "metaball/io/CellsMeshBuild.h"
#include "metaball/io/MeshFileWriter.h"
#include "metaball/io/StrokesFile.h"
#include "metaball/io/StrokesSculpt.h"

#include <fmt/format.h>

#include <cstdio>

namespace sg {

CLI::App* SculptCommand::Register(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("sculpt", "Draw sphere and box strokes into a grid surface and write its mesh");
  cmd->add_option("STROKES", strokes, "Strokes JSON file: {\"surface\":{...}, \"strokes\":[...]}")->required();
  cmd->add_option("-o,--output", output, "Output mesh file; the extension picks the format")->required();
  cmd->add_option("--repeat", repeat, "Run the sculpting N times and print its timing")
      ->check(CLI::Range(1, RunTimer::kMaxRuns));
  return cmd;
}

Result<void> SculptCommand::Run() const {
  // Refuses an unknown extension before the strokes are read, as sculpting can take long.
  if (!MeshFileWriter::FormatOf(output)) {
    return Failure{fmt::format("{}: unknown output format (use one of {})", output, MeshFileWriter::KnownExtensions())};
  }
  const Result<StrokesFile::Contents> read = StrokesFile::Read(strokes);
  if (read.HasError()) return Failure{read.GetError()};
  // Progress on standard error only for long lists, about every tenth of the way.
  const size_t count = read.Get().strokes.size();
  // A step of 0 switches the reports off and is tested ahead of the modulo, which would divide by
  // zero. With 50 strokes the step is 5, with 1000 it is 100.
  const size_t progressStep = count >= 50 ? count / 10 : 0;
  const auto progress = [&](size_t done, size_t total) {
    if (progressStep > 0 && done % progressStep == 0) std::fprintf(stderr, "sculpt: %zu of %zu strokes\n", done, total);
  };
  std::vector<double> timings;
  MeshPtr mesh;
  // The timer calls fresh untimed before every sculpt, so that preparing a run does not count in
  // its duration.
  const Result<void> sculpted = StrokesSculpt::Run(
      read.Get(), mesh,
      [&](const auto& sculpt, const auto& fresh) { timings = RunTimer::Time(repeat.value_or(1), sculpt, fresh); },
      progress);
  if (sculpted.HasError()) return sculpted;
  if (const Result<void> written = MeshFileWriter::Write(output, *mesh); written.HasError()) return written;
  // An empty mesh is no failure: the file is written, and the warning follows on standard error.
  if (mesh->vertices().empty()) std::fprintf(stderr, "metaball sculpt: %s\n", CellsMeshBuild::EmptyWarning());
  if (repeat) std::printf("%s\n", RunTimer::Report(timings).c_str());
  return {};
}

}  // namespace sg
