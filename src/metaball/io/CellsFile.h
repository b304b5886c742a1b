#pragma once
// The cells input of the metaball tool, a JSON file:
//   {"cells":[{"position":[x,y,z], "radius":r, "density":d, "color":[r,g,b], "tag":"...",
//              "parent":INDEX}, ...]}
// position and radius are required; density defaults to 1, color to white, tag to none and
// parent to none (a root; -1 and null say the same). A parent is the index of an earlier
// cell, so that a tree lists
// every parent before its children.
#include "engine/core/Result.h"
#include "engine/math/Vector.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

class CellsFile {
 public:
  /// One cell as the file gives it.
  struct Cell {
    Vector3 position{0.0f, 0.0f, 0.0f};  ///< model units
    float radius = 0.0f;                 ///< model units, never negative
    float density = 1.0f;
    Vector3 color{1.0f, 1.0f, 1.0f};
    std::string tag;
    int parent = -1;  ///< index of an earlier cell, -1 for none
  };

  /// Parses the text of a cells file; name (the file's name) prefixes messages. An error
  /// names the file and the cell.
  static Result<std::vector<Cell>> Parse(std::string_view text, std::string_view name);
  /// Checks cells given some other way (the Python module's arrays) by the file's rules, with
  /// its messages: finite numbers, no negative radius, parents earlier; name prefixes messages.
  static Result<void> Check(const std::vector<Cell>& cells, std::string_view name);
  /// Reads and parses a cells file.
  static Result<std::vector<Cell>> Read(const std::filesystem::path& path);
};

}  // namespace sg
