#include "app/metaball/CasesCommand.h"

namespace sg {

CLI::App* CasesCommand::Register(CLI::App& app) {
  return app.add_subcommand("cases",
                            "Print the 256-case cube table as JSON (case, primitive, inverted, frame origin and axes, "
                            "segments)");
}

std::string CasesCommand::Run() const { return "the cube case table is not part of this build yet"; }

}  // namespace sg
