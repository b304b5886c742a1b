/*
 * Turns the command line into an Options value, or into an exit code when the program should not
 * go on. CLI11 does the first pass and writes most options straight into the result; frame count,
 * screenshot interval and size arrive as text and are converted afterwards with stricter checks
 * and their own messages. The defaults that depend on other options come last, once all values are
 * known to be good.
 */
#include "app/slimegate/Options.h"

#include "engine/graphics/PixelSize.h"
#include "engine/io/JsonText.h"

#include <CLI/CLI.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace sg {
namespace {

// The text on one short line: control bytes escaped (a line break shows as "\n", an escape
// code stays inert), cut after 200 bytes.
std::string OneLine(std::string_view text) {
  // The limit counts bytes of the input, not of the result: an escape code becomes the four
  // characters \x1b, so the line can grow longer than 200.
  constexpr std::size_t kMaxBytes = 200;
  std::string line;
  for (const char c : text.substr(0, kMaxBytes)) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative, pass the test
    // for < 0x20 and be escaped as control bytes.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n')
      line += "\\n";
    else if (byte < 0x20 || byte == 0x7f)
      line += fmt::format("\\x{:02x}", byte);
    else
      line += c;
  }
  return text.size() > kMaxBytes ? line + "..." : line;
}

}  // namespace

// exitCode is set only when nothing is returned; a caller must not read it after a success.
std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode) {
  Options o;
  CLI::App app{"slimegate: squeeze the slime through the gates.", "slimegate"};
  app.set_version_flag("--version", "slimegate " SLIMEGATE_VERSION);
  app.add_option("--scene", o.scene, "Scene of the build list to open first");
  app.add_flag("--headless", o.headless, "Run without a window, with a fixed frame time");
  std::string frames;
  app.add_option("--frames", frames, "Number of frames to run, then exit");
  app.add_option("--dt", o.dt, "Frame time in seconds for headless runs")->check(CLI::Range(1e-6, 10.0));
  app.add_option("--input", o.inputFile, "Scripted input timeline (JSON)")->check(CLI::ExistingFile);
  app.add_option("--trace", o.traceFile, "Write one JSON line per frame to FILE");
  app.add_option("--watch", o.watch, "Object names to record in the trace (comma separated)")->delimiter(',');
  app.add_option("--settings-dir", o.settingsDir, "Folder of the stored settings");
  app.add_option("--command", o.commands, "Run an editor command OBJECT/COMMAND after the scene starts");
  app.add_flag("--list-scenes", o.listScenes, "Print the build list and exit");
  // excludes looks its partner up by name, so --input has to be added before this line.
  app.add_flag("--autopilot", o.autopilot, "Play the gate run by itself, through the same pointer drags a person makes")
      ->excludes("--input");
  app.add_option("--screenshot", o.screenshot, "Write the last frame to FILE (PNG)");
  std::vector<std::string> every;
  app.add_option("--screenshot-every", every, "Write a PNG every N frames into DIR (N DIR)")->expected(2);
  std::string size;
  app.add_option("--size", size, "Frame size WxH in pixels (default 540x960)");
  app.add_flag("--gizmos", o.gizmos, "Draw the gizmos of every object");
  app.add_flag("--check-scenes", o.checkScenes,
               "Load every scene of the build list, save it, reload and save again, then play its first "
               "frame; exit non-zero on a difference or an error");
  app.add_option("--save-scene", o.saveScene, "Write the active scene to FILE (scene file format) after the run");
  // One line per error, with what the user typed escaped and cut (CLI11 quotes it raw).
  app.failure_message([](const CLI::App*, const CLI::Error& e) { return OneLine(e.what()) + " (see --help)\n"; });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests arrive here as well: exit prints their text and gives 0, while
    // real errors give another code.
    exitCode = app.exit(e);
    return std::nullopt;
  }
  if (!frames.empty()) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so an old value would look
    // like an error.
    errno = 0;
    const long long n = std::strtoll(frames.c_str(), &end, 10);
    // Refuses text without digits, leftovers as in "12x", negative counts and values too big for
    // an int: 3000000000 fits a long long but not the frame field.
    if (end == frames.c_str() || *end != '\0' || errno == ERANGE || n < 0 || n > std::numeric_limits<int>::max()) {
      std::fprintf(stderr, "--frames: expected a frame count from 0 to %d, got %s\n", std::numeric_limits<int>::max(),
                   JsonText::TextExcerpt(frames).c_str());
      exitCode = 2;
      return std::nullopt;
    }
    o.frames = static_cast<int>(n);
  }
  // The range check on the option compares with < and >, which are both false for NaN, so NaN gets
  // as far as this line.
  if (!std::isfinite(o.dt)) {
    std::fprintf(stderr, "--dt: expected a frame time in seconds from 0.000001 to 10\n");
    exitCode = 2;
    return std::nullopt;
  }
  // expected(2) ensures that both entries exist once the list is not empty.
  if (!every.empty()) {
    char* end = nullptr;
    const long n = std::strtol(every[0].c_str(), &end, 10);
    // No errno test is needed: on overflow strtol returns the largest or smallest long, and both
    // fall outside 1 to 1000000.
    if (end == every[0].c_str() || *end != '\0' || n <= 0 || n > 1000000 || every[1].empty()) {
      std::fprintf(stderr, "--screenshot-every: expected a positive frame count and a folder\n");
      exitCode = 2;
      return std::nullopt;
    }
    o.screenshotEvery = static_cast<int>(n);
    o.screenshotDir = every[1];
  }
  if (!size.empty()) {
    const std::optional<PixelSize> parsed = PixelSize::Parse(size, 16, 8192);
    if (!parsed) {
      std::fprintf(stderr, "--size: expected WxH with each side in 16..8192, as in 1280x720\n");
      exitCode = 2;
      return std::nullopt;
    }
    o.width = parsed->width;
    o.height = parsed->height;
  }
  // A negative count can only be the default here, since --frames refuses one. A headless run
  // without a count thus ends after one frame, while an explicit --frames 0 stays 0.
  if (o.headless && o.frames < 0) o.frames = 1;
  return o;
}

}  // namespace sg
