#pragma once
// `metaball cases`: the 256-case cube table as JSON on standard output.
#include <CLI/CLI.hpp>

#include <string>

namespace sg {

class CasesCommand {
 public:
  /// Adds the subcommand to app.
  CLI::App* Register(CLI::App& app);
  /// Prints the table; returns a message, empty on success.
  std::string Run() const;
};

}  // namespace sg
