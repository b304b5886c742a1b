#pragma once
// `metaball build CELLS -o OUT`: cells from a JSON file or a positions text, turned into a
// mesh by the builder singleton with the seeds' defaults, written in the format of OUT.
#include "metaball/io/MeshSkeleton.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace sg {

class Mesh;

class BuildCommand {
 public:
  std::string cells;                  ///< input: a cells JSON file (.json) or a positions text
  std::string output;                 ///< output mesh file; the format follows its extension
  float grid = 0.2f;                  ///< grid spacing, model units
  std::optional<float> autoQuality;   ///< derive the spacing from this quality (0 to 1) instead
  float threshold = 0.15f;            ///< field value of the surface
  bool reverse = false;               ///< surface facing inwards
  bool noColor = false;               ///< leave the vertex colours out
  bool skin = false;                  ///< cell tree, skinned mesh with one bone per cell
  std::string fixedBounds;            ///< "CX,CY,CZ,SX,SY,SZ": sampling box instead of the cells' own
  std::string uvGuide;                ///< "X,Y,Z,RX,RY,RZ,US,VS": texture projection guide
  std::optional<float> radius;        ///< radius of every cell of a positions text
  std::optional<int> repeat;          ///< runs of the builder call, timed and reported when given
  std::optional<double> maxCells;     ///< cell limit of this build instead of the library's

  /// Adds the subcommand and its options to app.
  CLI::App* Register(CLI::App& app);
  /// Runs the command; returns a message, empty on success.
  std::string Run() const;
  /// Reads the cells and builds the mesh (and, with skin, its skeleton) without writing it;
  /// timings gets the duration of every run. Returns a message, empty on success.
  std::string MakeMesh(std::shared_ptr<Mesh>& mesh, MeshSkeleton& skeleton, std::vector<double>& timings) const;
};

}  // namespace sg
