#include "app/slimegate/Options.h"

#include <CLI/CLI.hpp>

#include <cmath>

namespace sg {

std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode) {
  Options o;
  CLI::App app{"slimegate: squeeze the slime through the gates.", "slimegate"};
  app.add_option("--scene", o.scene, "Scene of the build list to open first");
  app.add_flag("--headless", o.headless, "Run without a window, with a fixed frame time");
  app.add_option("--frames", o.frames, "Number of frames to run, then exit")->check(CLI::NonNegativeNumber);
  app.add_option("--dt", o.dt, "Frame time in seconds for headless runs")->check(CLI::Range(1e-6, 10.0));
  app.add_option("--input", o.inputFile, "Scripted input timeline (JSON)")->check(CLI::ExistingFile);
  app.add_option("--trace", o.traceFile, "Write one JSON line per frame to FILE");
  app.add_option("--watch", o.watch, "Object names to record in the trace (comma separated)")->delimiter(',');
  app.add_option("--settings-dir", o.settingsDir, "Folder of the stored settings");
  app.add_option("--command", o.commands, "Run an editor command OBJECT/COMMAND after the scene starts");
  app.add_flag("--list-scenes", o.listScenes, "Print the build list and exit");
  app.add_flag("--check-scenes", o.checkScenes,
               "Load every scene of the build list, save it, reload and save again; exit non-zero on a difference");
  app.add_option("--save-scene", o.saveScene, "Write the active scene to FILE (scene file format) after the run");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exitCode = app.exit(e);
    return std::nullopt;
  }
  if (!std::isfinite(o.dt)) {
    exitCode = 2;
    return std::nullopt;
  }
  if (o.headless && o.frames < 0) o.frames = 1;
  return o;
}

}  // namespace sg
