#pragma once
// Command line of the slimegate executable.
#include <optional>
#include <string>
#include <vector>

namespace sg {

struct Options {
  std::string scene;                 ///< scene to open first (empty: the first of the build list)
  bool headless = false;             ///< no window; fixed frame time
  int frames = -1;                   ///< frames to run (-1: until closed; headless default 1)
  float dt = 1.0f / 60.0f;           ///< headless frame time, seconds
  std::string inputFile;             ///< scripted input timeline (JSON)
  std::string traceFile;             ///< per-frame JSON lines
  std::vector<std::string> watch;    ///< object names to trace
  std::string settingsDir;           ///< stored settings folder override
  std::vector<std::string> commands; ///< "OBJECT/COMMAND" editor commands run after the scene starts
  bool listScenes = false;
  bool autopilot = false;            ///< play the gate run through the pointer, gate by gate
  // Pictures and the window.
  std::string screenshot;            ///< PNG written after the last frame
  int screenshotEvery = 0;           ///< with screenshotDir: a PNG every N frames (0: none)
  std::string screenshotDir;
  int width = 540;                   ///< --size WxH: window or offscreen frame size (portrait phone)
  int height = 960;
  bool gizmos = false;               ///< draw every object's gizmos
  bool checkScenes = false;          ///< load, save and reload every scene of the build list, then exit
  std::string saveScene;             ///< write the active scene to this file after the run
};

/// Parses argv; on --help or an error, returns none and sets exitCode (0 for help).
std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode);

}  // namespace sg
