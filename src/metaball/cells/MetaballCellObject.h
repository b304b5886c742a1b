#pragma once
// The component on a per-cell object template: each clone the mesh builder makes for a cell
// remembers that cell.
#include "engine/core/Component.h"
#include "metaball/cells/MetaballCell.h"

#include <memory>
#include <string>

namespace sg {

/// Remembers the cell that its object stands for. Derive from it to react to the cell.
class MetaballCellObject : public Component {
 public:
  /// The cell given to Setup; null until then.
  const std::shared_ptr<MetaballCell>& Cell() const { return _cell; }
  /// Stores cell. The mesh builder calls it once on each clone, right after cloning.
  virtual void Setup(std::shared_ptr<MetaballCell> cell);

  std::string TypeName() const override { return "MetaballCellObject"; }

 private:
  std::shared_ptr<MetaballCell> _cell;
};

}  // namespace sg
