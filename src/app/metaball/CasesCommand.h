#pragma once
// `metaball cases`: the 256-case cube table as JSON on standard output.
#include "engine/core/Result.h"

#include <CLI/CLI.hpp>

#include <string>

namespace sg {

class CasesCommand {
 public:
  /// Adds the subcommand to app.
  CLI::App* Register(CLI::App& app);
  /// Prints the table; fails with a message.
  Result<void> Run() const;
};

}  // namespace sg
