/*
 * Prints the builder's cube pattern table as JSON, one case per line. The text is put together in
 * memory first and written in one go, so that a single check covers the whole output.
 */
#include "app/metaball/CasesCommand.h"

#include "metaball/builder/MetaballBuilder.h"

#include <fmt/format.h>

#include <cstdio>

namespace sg {
namespace {

std::string VectorText(const MetaballBuilder::MB3DCubeVector& v) { return fmt::format("[{},{},{}]", v.x(), v.y(), v.z()); }

}  // namespace

CLI::App* CasesCommand::Register(CLI::App& app) {
  return app.add_subcommand("cases",
                            "Print the 256-case cube table as JSON (case, primitive, inverted, frame origin and axes, "
                            "segments)");
}

Result<void> CasesCommand::Run() const {
  using MB = MetaballBuilder;
  // The table is filled on demand, and no mesh was built in this command, so it may still be empty
  // here.
  if (!MB::__bCubePatternsInitialized) MB::__InitCubePatterns();
  // One case per line: {"case", "primitive", "inverted", "origin", "axes", "segments"}; the
  // segments are the case's triangles, three segment numbers each.
  std::string out = "{\"cases\":[\n";
  for (const MB::MB3DCubePattern& c : MB::__cubePatterns) {
    const MB::MB3DPatternMatchingInfo& m = c.MatchingInfo;
    // The index buffer of the matched primitive tells how many entries of IndexBuf count for this
    // case. With none, the list comes out as [].
    const size_t count = m.GetTargetPrimitiveIndexBuffer().size();
    std::string segments;
    for (size_t i = 0; i < count; ++i) segments += fmt::format("{}{}", i == 0 ? "" : ",", c.IndexBuf[i]);
    // Doubled braces are literal ones in a fmt format. Case 255 ends the list and gets no comma,
    // since JSON allows none before the closing bracket.
    out += fmt::format(
        "{{\"case\":{},\"primitive\":{},\"inverted\":{},\"origin\":{},\"axes\":[{},{},{}],\"segments\":[{}]}}{}\n",
        c.PatternIdx, m.PrimaryPatternIndex, m.bFlipInOut, VectorText(m.Origin), VectorText(m.Axis[0]),
        VectorText(m.Axis[1]), VectorText(m.Axis[2]), segments, c.PatternIdx == 255 ? "" : ",");
  }
  out += "]}\n";
  // The flush matters: output may sit in the buffer after fwrite, and a full disk would show only
  // then.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    return Failure{"cannot write to standard output"};
  }
  return {};
}

}  // namespace sg
