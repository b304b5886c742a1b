#include "metaball/cells/SkinnedMetaballCell.h"

#include "engine/core/Assert.h"
#include "engine/math/Rotation.h"
#include "metaball/cells/CellProximity.h"
#include "metaball/cells/PositionText.h"

#include <algorithm>
#include <limits>

namespace sg {

std::shared_ptr<SkinnedMetaballCell> SkinnedMetaballCell::Create() {
  return std::make_shared<SkinnedMetaballCell>(Key{});
}

std::shared_ptr<SkinnedMetaballCell> SkinnedMetaballCell::Self() const {
  // Cells are reference objects: a const walk still hands out the shared cells.
  return std::const_pointer_cast<SkinnedMetaballCell>(shared_from_this());
}

SkinnedMetaballCell::~SkinnedMetaballCell() {
  // The cells only this one holds are taken apart one by one: each loses its children to the
  // list before it is freed, so no destructor runs inside another.
  std::vector<std::shared_ptr<SkinnedMetaballCell>> pending = std::move(children);
  while (!pending.empty()) {
    std::shared_ptr<SkinnedMetaballCell> cell = std::move(pending.back());
    pending.pop_back();
    if (cell.use_count() != 1) continue;  // held elsewhere: its subtree stays whole
    for (std::shared_ptr<SkinnedMetaballCell>& child : cell->children) pending.push_back(std::move(child));
    cell->children.clear();
  }
}

int SkinnedMetaballCell::CellCount() const {
  // Explicit stack: the depth of a tree (a chain, say) never reaches the call stack.
  int count = 0;
  std::vector<const SkinnedMetaballCell*> stack{this};
  while (!stack.empty()) {
    const SkinnedMetaballCell* cell = stack.back();
    stack.pop_back();
    ++count;
    for (const std::shared_ptr<SkinnedMetaballCell>& child : cell->children) stack.push_back(child.get());
  }
  return count;
}

void SkinnedMetaballCell::DoForeachSkinnedCell(const ForeachSkinnedCellDeleg& deleg) const {
  // Explicit stack, children pushed in reverse so that they come off in order.
  std::vector<std::shared_ptr<SkinnedMetaballCell>> stack{Self()};
  while (!stack.empty()) {
    const std::shared_ptr<SkinnedMetaballCell> cell = std::move(stack.back());
    stack.pop_back();
    deleg(cell);
    for (auto it = cell->children.rbegin(); it != cell->children.rend(); ++it) stack.push_back(*it);
  }
}

void SkinnedMetaballCell::DoForeachCell(const ForeachCellDeleg& deleg) const {
  DoForeachSkinnedCell([&deleg](const std::shared_ptr<SkinnedMetaballCell>& cell) { deleg(cell); });
}

std::shared_ptr<SkinnedMetaballCell> SkinnedMetaballCell::Root() const {
  std::shared_ptr<SkinnedMetaballCell> cell = Self();
  while (std::shared_ptr<SkinnedMetaballCell> up = cell->parent.lock()) cell = std::move(up);
  return cell;
}

int SkinnedMetaballCell::DistanceFromBranch() const {
  if (IsBranch()) return 0;
  return std::min(DistanceFromLastBranch(), DistanceToNextBranch());
}

int SkinnedMetaballCell::DistanceFromLastBranch() const {
  if (IsBranch()) return 0;
  int steps = 1;
  for (std::shared_ptr<SkinnedMetaballCell> up = parent.lock(); !up->IsBranch(); up = up->parent.lock()) {
    ++steps;  // a cell without parent is a branch, so the walk stops at the root at the latest
  }
  return steps;
}

int SkinnedMetaballCell::DistanceToNextBranch() const {
  // Below a cell that is not a branch there is at most one child, so the minimum over the
  // children is the value of the single path down; no step is counted on the way.
  const SkinnedMetaballCell* cell = this;
  while (!cell->IsBranch()) {
    if (cell->children.empty()) return std::numeric_limits<int>::max();
    cell = cell->children.front().get();
  }
  return 0;
}

int SkinnedMetaballCell::DistanceFromLastLink() const {
  int count = 0;
  const SkinnedMetaballCell* cell = this;
  std::shared_ptr<SkinnedMetaballCell> up = cell->parent.lock();
  while (up && cell->children.size() <= 1 && cell->links.empty()) {
    ++count;
    cell = up.get();
    up = cell->parent.lock();  // keeps the next cell alive while it is read
  }
  return count;
}

std::shared_ptr<SkinnedMetaballCell> SkinnedMetaballCell::AddChild(const Vector3& position, float in_radius,
                                                                   float minDistanceCoef) {
  // The test covers the whole tree, not only the siblings; the new child is not in it yet.
  if (CanRejectNewCell(in_radius, minDistanceCoef)) {
    bool rejected = false;
    Root()->DoForeachSkinnedCell([&](const std::shared_ptr<SkinnedMetaballCell>& cell) {
      rejected = rejected || IsTooCloseForNewCell(position, cell->modelPosition, in_radius, minDistanceCoef);
    });
    if (rejected) return nullptr;
  }
  std::shared_ptr<SkinnedMetaballCell> child = Create();
  child->baseColor = baseColor;
  child->radius = in_radius;
  child->distanceFromRoot = distanceFromRoot + 1;
  child->modelPosition = position;
  child->parent = Self();
  children.push_back(child);
  child->CalcRotation();
  return child;
}

void SkinnedMetaballCell::CalcRotation() {
  const std::shared_ptr<SkinnedMetaballCell> p = parent.lock();
  if (!p) {
    modelRotation = Rot::FromToRotation(Vec3::forward, Vec3::up);
    return;
  }
  const Vector3 f = Rot::Rotate(p->modelRotation, Vec3::forward);
  const Quaternion r = Rot::FromToRotation(f, modelPosition - p->modelPosition);
  modelRotation = r * p->modelRotation;
}

std::string SkinnedMetaballCell::GetStringExpression() const {
  std::string text;
  DoForeachSkinnedCell([&text](const std::shared_ptr<SkinnedMetaballCell>& cell) {
    if (!text.empty()) text += ';';
    PositionText::AppendItem(text, cell->modelPosition);
  });
  return text;
}

std::shared_ptr<SkinnedMetaballCell> SkinnedMetaballCell::ConstructFromString(std::string_view data,
                                                                              float radius) {
  // Read everything first, so that a malformed item leaves no half-built tree behind.
  const std::vector<Vector3> positions = PositionText::ParseItems(data);
  SG_ASSERT(!positions.empty(), "a text always splits into at least one item");

  std::shared_ptr<SkinnedMetaballCell> root = Create();
  root->modelPosition = positions.front();
  root->radius = radius;
  root->CalcRotation();
  root->children.reserve(positions.size() - 1);
  for (size_t i = 1; i < positions.size(); ++i) root->AddChild(positions[i], radius, 0.0f);
  return root;
}

Vector3 SkinnedMetaballCell::ParseVector3(std::string_view data) { return PositionText::ParseItem(data); }

}  // namespace sg
