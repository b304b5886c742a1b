#pragma once
// The read-only view through which the mesh builder walks a flat cluster or a cell tree.
#include "metaball/cells/MetaballCell.h"

#include <functional>
#include <memory>

namespace sg {

/// Called once per visited cell.
using ForeachCellDeleg = std::function<void(const std::shared_ptr<MetaballCell>& cell)>;

/// A set of cells that can be counted and walked. The set is read-only through this view;
/// the cells it hands out are the shared cells themselves.
class MetaballCellClusterInterface {
 public:
  virtual ~MetaballCellClusterInterface() = default;

  /// Radius of influence given to cells made without one (model units).
  virtual float BaseRadius() const = 0;
  /// Calls deleg once for every cell of the set; deleg must not change the set.
  virtual void DoForeachCell(const ForeachCellDeleg& deleg) const = 0;
  /// Number of cells DoForeachCell visits (callers size their arrays from it).
  virtual int CellCount() const = 0;
};

}  // namespace sg
