#pragma once
// `metaball sculpt STROKES -o OUT`: sphere and box strokes drawn into a grid surface in
// order, the surface's mesh written in the format of OUT.
#include "engine/core/Result.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace sg {

class SculptCommand {
 public:
  std::string strokes;  ///< input: a strokes JSON file
  std::string output;   ///< output mesh file; the format follows its extension
  std::optional<int> repeat;  ///< runs of the whole sculpting, timed and reported when given

  /// Adds the subcommand and its options to app.
  CLI::App* Register(CLI::App& app);
  /// Runs the command; fails with a message.
  Result<void> Run() const;
};

}  // namespace sg
