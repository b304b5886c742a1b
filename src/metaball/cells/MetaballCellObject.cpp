/*
 * Setup shares ownership of the cell, replacing any earlier one.
 */
#include "metaball/cells/MetaballCellObject.h"

#include <utility>

namespace sg {

void MetaballCellObject::Setup(std::shared_ptr<MetaballCell> cell) { _cell = std::move(cell); }

}  // namespace sg
