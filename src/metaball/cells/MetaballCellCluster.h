#pragma once
// A flat, ordered set of cells, used for static metaball meshes.
#include "engine/math/Geometry.h"
#include "metaball/cells/MetaballCellClusterInterface.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

/// Cells in insertion order, with the radius and colour given to cells added without one.
class MetaballCellCluster final : public MetaballCellClusterInterface {
 public:
  /// Radius given to a cell added without one (model units).
  float BaseRadius() const override { return _baseRadius; }
  /// Sets the radius given to cells added without one; cells already added keep theirs.
  void BaseRadius(float value) { _baseRadius = value; }
  /// Number of cells.
  int CellCount() const override { return static_cast<int>(_cells.size()); }
  /// Calls deleg for every cell in list order; deleg must not add or remove cells.
  void DoForeachCell(const ForeachCellDeleg& deleg) const override;

  /// The cell at index; raises std::out_of_range outside 0 to CellCount() - 1.
  std::shared_ptr<MetaballCell> GetCell(int index) const;
  /// Index of that very cell (identity, not equal values), or -1.
  int FindCell(const std::shared_ptr<MetaballCell>& cell) const;
  /// Appends a new cell at position, or returns null (changing nothing) when it lies strictly
  /// inside radius * minDistanceCoef of a cell already there. Without radius or colour the
  /// cluster's base radius and base colour are used; a colour's alpha is dropped.
  std::shared_ptr<MetaballCell> AddCell(const Vector3& position, float minDistanceCoef = 1.0f,
                                        std::optional<float> radius = std::nullopt,
                                        std::optional<Color> baseColor = std::nullopt,
                                        std::string tag = {});
  /// Removes the first occurrence of that cell; nothing happens when it is absent.
  void RemoveCell(const std::shared_ptr<MetaballCell>& cell);
  /// Removes all cells.
  void ClearCells();

  /// Positions of all cells as "(x, y, z)" items with three decimals, joined by ";".
  std::string GetPositionsString() const;
  /// Replaces all cells by those of a positions text, each with the base radius and colour.
  /// The whole text is read first: a malformed item raises PositionTextError and leaves the
  /// cluster as it was. An empty text gives an empty cluster; a trailing ";" is malformed.
  void ReadPositionsString(std::string_view positions);
  /// Reads one "(x, y, z)" item; raises PositionTextError when it is malformed.
  static Vector3 ParseVector3(std::string_view data);

 private:
  std::vector<std::shared_ptr<MetaballCell>> _cells;
  float _baseRadius = 0.0f;
  Vector3 _baseColor{1.0f, 1.0f, 1.0f};
};

}  // namespace sg
