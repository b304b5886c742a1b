#include "app/metaball/RenderCommand.h"

namespace sg {

CLI::App* RenderCommand::Register(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("render", "Render a lit, vertex-coloured preview of a mesh or a cells file to PNG");
  cmd->add_option("IN", input, "A cells .json file or a mesh .json dump")->required();
  cmd->add_option("-o,--output", output, "The PNG to write")->required();
  cmd->add_option("--size", size, "Picture size WxH in pixels")->capture_default_str();
  return cmd;
}

std::string RenderCommand::Run() const { return "rendering is not available in this build (no renderer yet)"; }

}  // namespace sg
