#include "app/metaball/SculptCommand.h"

#include "metaball/io/MeshFileWriter.h"
#include "metaball/io/StrokesFile.h"

#include <fmt/format.h>

namespace sg {

CLI::App* SculptCommand::Register(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("sculpt", "Draw sphere and box strokes into a grid surface and write its mesh");
  cmd->add_option("STROKES", strokes, "Strokes JSON file: {\"surface\":{...}, \"strokes\":[...]}")->required();
  cmd->add_option("-o,--output", output, "Output mesh file; the extension picks the format")->required();
  cmd->add_option("--repeat", repeat, "Run the sculpting N times and print its timing")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  return cmd;
}

std::string SculptCommand::Run() const {
  if (!MeshFileWriter::FormatOf(output)) {
    return fmt::format("{}: unknown output format (use one of {})", output, MeshFileWriter::KnownExtensions());
  }
  StrokesFile::Surface surface;
  std::vector<StrokesFile::Stroke> list;
  if (std::string message = StrokesFile::Read(strokes, surface, list); !message.empty()) return message;
  return "incremental modelling is not part of this build yet";
}

}  // namespace sg
