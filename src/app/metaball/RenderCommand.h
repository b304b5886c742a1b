#pragma once
// `metaball render IN -o preview.png`: an offscreen picture of a mesh or a cells file.
#include "engine/core/Result.h"

#include <CLI/CLI.hpp>

#include <string>

namespace sg {

class RenderCommand {
 public:
  std::string input;              ///< a cells JSON file or a mesh .json dump
  std::string output;             ///< the PNG to write
  std::string size = "512x512";   ///< picture size, WxH pixels

  /// Adds the subcommand and its options to app.
  CLI::App* Register(CLI::App& app);
  /// Renders; fails with a message.
  Result<void> Run() const;
};

}  // namespace sg
