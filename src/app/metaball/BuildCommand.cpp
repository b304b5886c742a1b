/*
 * Reads metaball cells, builds a mesh from them and writes it to a mesh file. Register ties the
 * command-line options to the object's own fields, so the object has to stay in place until
 * parsing is over; Run then works from those fields. Run hands the reading and building to
 * MakeMesh, which a caller can also use without Register or an output file by filling the fields
 * itself. Errors travel back as a Failure with a message, and the first one ends the command.
 */
#include "app/metaball/BuildCommand.h"

#include "app/metaball/NumberList.h"
#include "app/metaball/RunTimer.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/cells/PositionTextError.h"
#include "metaball/io/InputText.h"
#include "metaball/io/MeshFileWriter.h"
#include "metaball/io/PositionsFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sg {
namespace {

// Fills just one half of set: the linked cells under root for a skin, or else the flat cluster.
// PositionsFile::Check looks at the whole text before either parser sees it, and a
// PositionTextError thrown while parsing becomes a Failure here, so both kinds of error reach the
// caller the same way, with the path in front.
Result<void> CellsFromPositions(const std::string& path, bool skin, float radius, CellsMeshBuild::Cells& set) {
  const Result<std::string> read = InputText::Read(path);
  if (read.HasError()) return Failure{read.GetError()};
  const std::string& text = read.Get();
  if (const Result<void> strict = PositionsFile::Check(text); strict.HasError())
    return Failure{fmt::format("{}: {}", path, strict.GetError())};
  try {
    if (skin) {
      set.root = SkinnedMetaballCell::ConstructFromString(text, radius);
    } else {
      set.cluster.BaseRadius(radius);
      set.cluster.ReadPositionsString(text);
    }
  } catch (const PositionTextError& e) {
    return Failure{fmt::format("{}: {}", path, e.what())};
  }
  return {};
}

// An empty text means the option was not given: out stays as it was and the call succeeds.
// Otherwise Parse has to deliver exactly N numbers, which is what makes the fixed-size copy into
// the array fit. out is filled only after the parse succeeded.
template <size_t N>
Result<void> ParseList(const std::string& text, const char* option, std::optional<std::array<float, N>>& out) {
  if (text.empty()) return {};
  const Result<std::vector<float>> numbers = NumberList::Parse(text, N, option);
  if (numbers.HasError()) return Failure{numbers.GetError()};
  out.emplace();
  std::copy_n(numbers.Get().begin(), N, out->begin());
  return {};
}

}  // namespace

CLI::App* BuildCommand::Register(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("build", "Build a metaball mesh from cells and write it (.obj .ply .glb .gltf .json)");
  cmd->add_option("CELLS", cells, "Cells: a JSON file (.json) or a positions text \"(x, y, z);(x, y, z)\" with --radius")
      ->required();
  cmd->add_option("-o,--output", output, "Output mesh file; the extension picks the format")->required();
  auto* gridOption = cmd->add_option("--grid", options.grid, "Grid spacing in model units")->capture_default_str();
  // The two options rule each other out because both decide the grid spacing; giving both is a
  // parse error.
  cmd->add_option("--auto", options.autoQuality, "Derive the grid spacing from a quality between 0 and 1")
      ->excludes(gridOption);
  cmd->add_option("--threshold", options.threshold, "Field value at which the surface lies")->capture_default_str();
  cmd->add_flag("--reverse", options.reverse, "Build the surface facing inwards");
  cmd->add_flag("--no-color", options.noColor, "Leave the vertex colours out");
  cmd->add_flag("--skin", options.skin,
                "Treat the cells as a tree (\"parent\") and make a skinned mesh, one bone per cell");
  cmd->add_option("--fixed-bounds", fixedBounds, "Sampling box CX,CY,CZ,SX,SY,SZ (centre and size) instead of the cells' box");
  cmd->add_option(
      "--uv-guide", uvGuide,
      "Texture coordinates are always written, a planar projection: u = (p - X,Y,Z) . (turned x axis) / US, "
      "v = (p - X,Y,Z) . (turned y axis) / VS, the axes turned by Euler angles RX,RY,RZ in degrees. "
      "Without a guide u = x and v = y, the same as 0,0,0,0,0,0,1,1");
  cmd->add_option("--radius", radius, "Radius of every cell of a positions text");
  cmd->add_option("--repeat", repeat, "Run the builder N times and print its timing")
      ->check(CLI::Range(1, RunTimer::kMaxRuns));
  cmd->add_option("--max-cells", options.maxCells, "Allow up to N grid cells for this build (for big exports)")
      ->check(CLI::PositiveNumber);
  cmd->add_option("--max-vertices", options.maxVertices,
                  fmt::format("Vertex budget of this build (default {}); a mesh that reaches it is refused",
                              MetaballBuilder::MaxVertexCount()));
  cmd->add_flag("--allow-cut", options.allowCut,
                "Write a mesh that reached the vertex budget (it has holes), with a warning");
  return cmd;
}

Result<void> BuildCommand::Run() {
  // Checked ahead of the build, so that a mistyped extension fails at once and not after a long
  // computation.
  if (!MeshFileWriter::FormatOf(output)) {
    return Failure{fmt::format("{}: unknown output format (use one of {})", output, MeshFileWriter::KnownExtensions())};
  }
  CellsMeshBuild::Output built;
  std::vector<double> timings;
  if (const Result<void> made = MakeMesh(built, timings); made.HasError()) return made;
  // The skeleton is passed on only for a skin; a null pointer tells the writer that there is none.
  if (const Result<void> written = MeshFileWriter::Write(output, *built.mesh, options.skin ? &built.skeleton : nullptr);
      written.HasError()) {
    return written;
  }
  // Comes after the write, so the warning is about a file that was written; a failed write returns
  // its own error instead.
  if (!built.warning.empty()) std::fprintf(stderr, "metaball build: %s\n", built.warning.c_str());
  // Tests whether the option was given, not its value: --repeat 1 prints a report too, of a single
  // run.
  if (repeat) std::printf("%s\n", RunTimer::Report(timings).c_str());
  return {};
}

// Parses the option lists before it touches the cells, so a malformed list is reported without
// reading any input.
Result<void> BuildCommand::MakeMesh(CellsMeshBuild::Output& built, std::vector<double>& timings) {
  if (const Result<void> parsed = ParseList(fixedBounds, "--fixed-bounds", options.fixedBounds); parsed.HasError())
    return parsed;
  if (const Result<void> parsed = ParseList(uvGuide, "--uv-guide", options.uvGuide); parsed.HasError()) return parsed;

  CellsMeshBuild::Cells set;
  // The extension alone decides how the input is read. Anything that does not map to the JSON
  // format, an unknown extension included, goes the positions way and therefore needs a radius.
  const bool json = MeshFileWriter::FormatOf(cells) == MeshFileWriter::Format::Json;
  if (!json && !radius)
    return Failure{fmt::format("{}: a positions text needs --radius (or give a cells .json file)", cells)};
  // Written as a negated condition so that NaN is refused as well: NaN >= 0 is false, which makes
  // the whole test true. Zero passes.
  if (radius && !(*radius >= 0.0f && std::isfinite(*radius)))
    return Failure{fmt::format("--radius must be a finite number of 0 or more, not {}", *radius)};
  if (json) {
    const Result<std::vector<CellsFile::Cell>> read = CellsFile::Read(cells);
    if (read.HasError()) return Failure{read.GetError()};
    if (const Result<void> listed = CellsMeshBuild::FromList(read.Get(), options.skin, cells, set); listed.HasError())
      return listed;
  } else if (const Result<void> placed = CellsFromPositions(cells, options.skin, *radius, set); placed.HasError()) {
    return placed;
  }
  const int runs = repeat.value_or(1);
  // Build supplies the two steps and the lambda decides how often they run. RunTimer::Time calls
  // clear untimed ahead of every build, so the durations cover the builder call alone. Without
  // --repeat there is one run, and timings holds one entry.
  return CellsMeshBuild::Build(
      set, options, built, [&](const auto& build, const auto& clear) { timings = RunTimer::Time(runs, build, clear); });
}

}  // namespace sg
