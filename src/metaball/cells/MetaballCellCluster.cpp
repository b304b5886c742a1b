/*
 * Keeps a flat list of shared cells and turns it into positions text and back. New cells are made
 * only in AddCell, which ReadPositionsString also uses, so cells read from text take the current
 * base radius and colour. Indices and text both follow list order, so removing a cell shifts the
 * index of those after it.
 */
#include "metaball/cells/MetaballCellCluster.h"

#include "metaball/cells/CellProximity.h"
#include "metaball/cells/PositionText.h"

#include <algorithm>
#include <stdexcept>

namespace sg {

void MetaballCellCluster::DoForeachCell(const ForeachCellDeleg& deleg) const {
  for (const std::shared_ptr<MetaballCell>& cell : _cells) deleg(cell);
}

std::shared_ptr<MetaballCell> MetaballCellCluster::GetCell(int index) const {
  // Checked before the cast below, which would turn -1 into a huge size_t; an empty cluster
  // refuses every index.
  if (index < 0 || index >= CellCount()) {
    throw std::out_of_range("MetaballCellCluster::GetCell: index " + std::to_string(index) +
                            " is outside 0 to " + std::to_string(CellCount() - 1));
  }
  return _cells[static_cast<size_t>(index)];
}

int MetaballCellCluster::FindCell(const std::shared_ptr<MetaballCell>& cell) const {
  const auto it = std::find(_cells.begin(), _cells.end(), cell);
  return it == _cells.end() ? -1 : static_cast<int>(it - _cells.begin());
}

std::shared_ptr<MetaballCell> MetaballCellCluster::AddCell(const Vector3& position, float minDistanceCoef,
                                                           std::optional<float> radius,
                                                           std::optional<Color> baseColor, std::string tag) {
  const float r = radius.value_or(_baseRadius);
  // With r = 2 and coefficient 0.5 the squared limit is 1: a cell 0.9 away (0.81) blocks the new
  // one, a cell exactly 1 away does not.
  if (CanRejectNewCell(r, minDistanceCoef)) {
    for (const std::shared_ptr<MetaballCell>& c : _cells) {
      if (IsTooCloseForNewCell(position, c->modelPosition, r, minDistanceCoef)) return nullptr;
    }
  }
  auto cell = std::make_shared<MetaballCell>();
  cell->baseColor = baseColor ? Vector3(baseColor->r, baseColor->g, baseColor->b) : _baseColor;
  cell->radius = r;
  cell->modelPosition = position;
  cell->tag = std::move(tag);
  _cells.push_back(cell);
  return cell;
}

void MetaballCellCluster::RemoveCell(const std::shared_ptr<MetaballCell>& cell) {
  const auto it = std::find(_cells.begin(), _cells.end(), cell);
  // Erasing end() is undefined, so an absent cell has to stop here.
  if (it != _cells.end()) _cells.erase(it);
}

void MetaballCellCluster::ClearCells() { _cells.clear(); }

std::string MetaballCellCluster::GetPositionsString() const {
  std::string text;
  for (const std::shared_ptr<MetaballCell>& cell : _cells) {
    // Every item adds at least its brackets, so text is empty only before the first one.
    if (!text.empty()) text += ';';
    PositionText::AppendItem(text, cell->modelPosition);
  }
  return text;
}

void MetaballCellCluster::ReadPositionsString(std::string_view positions) {
  // An empty text is what an empty cluster writes, so it reads back as no cells.
  const std::vector<Vector3> read =
      positions.empty() ? std::vector<Vector3>() : PositionText::ParseItems(positions);
  ClearCells();
  _cells.reserve(read.size());
  // Coefficient 0 switches the proximity test off, so repeated or crowded positions all become
  // cells.
  for (const Vector3& position : read) AddCell(position, 0.0f);
}

Vector3 MetaballCellCluster::ParseVector3(std::string_view data) { return PositionText::ParseItem(data); }

}  // namespace sg
