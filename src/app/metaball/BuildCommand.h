#pragma once
// `metaball build CELLS -o OUT`: cells from a JSON file or a positions text, turned into a
// mesh by the builder singleton with the seeds' defaults, written in the format of OUT.
#include "engine/core/Result.h"
#include "metaball/io/CellsMeshBuild.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace sg {

class BuildCommand {
 public:
  std::string cells;                  ///< input: a cells JSON file (.json) or a positions text
  std::string output;                 ///< output mesh file; the format follows its extension
  CellsMeshBuild::Options options;    ///< grid, threshold, limits and the rest
  std::string fixedBounds;            ///< "CX,CY,CZ,SX,SY,SZ": sampling box instead of the cells' own
  std::string uvGuide;                ///< "X,Y,Z,RX,RY,RZ,US,VS": texture projection guide
  std::optional<float> radius;        ///< radius of every cell of a positions text
  std::optional<int> repeat;          ///< runs of the builder call, timed and reported when given

  /// Adds the subcommand and its options to app.
  CLI::App* Register(CLI::App& app);
  /// Runs the command; fails with a message. A warning goes to standard error.
  Result<void> Run();
  /// Reads the cells and builds the mesh (and, with skin, its skeleton) without writing it;
  /// timings gets the duration of every run. Fails with a message.
  Result<void> MakeMesh(CellsMeshBuild::Output& built, std::vector<double>& timings);
};

}  // namespace sg
