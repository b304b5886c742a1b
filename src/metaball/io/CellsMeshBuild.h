#pragma once
// One mesh build from a list of cells with the options of `metaball build`, shared by the tool
// and the Python module so that both make the same mesh and report the same messages. A build
// that reaches the vertex budget is refused (the surface would have holes) unless allowCut.
#include "engine/core/Result.h"
#include "metaball/cells/MetaballCellCluster.h"
#include "metaball/cells/SkinnedMetaballCell.h"
#include "metaball/io/CellsFile.h"
#include "metaball/io/MeshSkeleton.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sg {

class Mesh;

class CellsMeshBuild {
 public:
  /// The settings of one build; the defaults are those of the tool.
  struct Options {
    float grid = 0.2f;                                ///< grid spacing, model units
    std::optional<float> autoQuality;                 ///< derive the spacing from this quality (0 to 1) instead
    float threshold = 0.15f;                          ///< field value of the surface
    bool reverse = false;                             ///< surface facing inwards
    bool noColor = false;                             ///< leave the vertex colours out
    bool skin = false;                                ///< cell tree, skinned mesh with one bone per cell
    std::optional<std::array<float, 6>> fixedBounds;  ///< centre and size of the sampling box
    std::optional<std::array<float, 8>> uvGuide;      ///< position, Euler angles (degrees), units per u and per v
    std::optional<double> maxCells;                   ///< grid cell limit instead of the library's
    std::optional<double> maxVertices;                ///< vertex budget instead of the library's
    bool allowCut = false;                            ///< keep a mesh that reached the budget (with a warning)
  };

  /// The cells of one build: a flat cluster, or the root of a tree for a skinned build.
  struct Cells {
    MetaballCellCluster cluster;
    std::shared_ptr<SkinnedMetaballCell> root;
  };

  /// What a build made.
  struct Output {
    std::shared_ptr<Mesh> mesh;
    MeshSkeleton skeleton;  ///< one bone per cell for a skinned build
    bool cut = false;       ///< the mesh reached the vertex budget (only with allowCut)
    std::string warning;    ///< one line for a cut or an empty mesh, else empty
  };

  /// Runs build n times (timing each run), calling clear untimed before every run.
  using Repeater = std::function<void(const std::function<void()>& build, const std::function<void()>& clear)>;

  /// The cells of a list as the build takes them (a tree when skin); source names the list in
  /// messages. Fails with a message naming the cell at fault.
  static Result<void> FromList(const std::vector<CellsFile::Cell>& list, bool skin, const std::string& source,
                               Cells& cells);
  /// Checks the options and builds the mesh; repeat, when given, runs the builder call.
  /// Fails with a message of one line.
  static Result<void> Build(const Cells& cells, const Options& options, Output& output, const Repeater& repeat = {});
  /// The one warning line of an empty mesh, for the writers of its file.
  static const char* EmptyWarning();
};

}  // namespace sg
