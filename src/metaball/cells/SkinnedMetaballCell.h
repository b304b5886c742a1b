#pragma once
// A cell that is also a node of a cell tree, used for skinned meshes (one bone per cell).
#include "metaball/cells/MetaballCell.h"
#include "metaball/cells/MetaballCellClusterInterface.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

/// A tree cell and the view of its own subtree. Children are owned through `children`; the
/// `parent` back reference is weak, so that a tree frees itself once its holders let go and a
/// cell kept alive elsewhere (by a per-cell object, say) never points at a freed parent.
/// Tree cells exist only inside a std::shared_ptr: make them with Create().
class SkinnedMetaballCell final : public MetaballCell,
                                  public MetaballCellClusterInterface,
                                  public std::enable_shared_from_this<SkinnedMetaballCell> {
  struct Key {
    explicit Key() = default;
  };

 public:
  /// Called once per visited tree cell.
  using ForeachSkinnedCellDeleg = std::function<void(const std::shared_ptr<SkinnedMetaballCell>& cell)>;

  /// A new root cell with the defaults of a cell.
  static std::shared_ptr<SkinnedMetaballCell> Create();
  /// Use Create(); public only so that std::make_shared can reach it.
  explicit SkinnedMetaballCell(Key) {}
  /// Frees the subtree without recursion, so that a long chain of cells cannot exhaust the stack.
  ~SkinnedMetaballCell() override;
  SkinnedMetaballCell(const SkinnedMetaballCell&) = delete;
  SkinnedMetaballCell& operator=(const SkinnedMetaballCell&) = delete;

  std::weak_ptr<SkinnedMetaballCell> parent;                   ///< empty for a root
  std::vector<std::shared_ptr<SkinnedMetaballCell>> children;  ///< in insertion order
  std::vector<std::weak_ptr<SkinnedMetaballCell>> links;       ///< cross links; only their presence is read
  int distanceFromRoot = 0;                                    ///< depth: 0 for a root

  /// This cell's radius.
  float BaseRadius() const override { return radius; }
  /// Cells in this cell's subtree, itself included.
  int CellCount() const override;
  /// Visits the subtree depth first in pre-order (this cell, then each child's subtree in
  /// order); deleg must not change the tree.
  void DoForeachSkinnedCell(const ForeachSkinnedCellDeleg& deleg) const;
  /// The same walk through the cluster view.
  void DoForeachCell(const ForeachCellDeleg& deleg) const override;

  /// No parent.
  bool IsRoot() const { return parent.expired(); }
  /// No children.
  bool IsTerminal() const { return children.empty(); }
  /// A root, or a cell with more than one child.
  bool IsBranch() const { return IsRoot() || children.size() > 1; }
  /// The cell without parent reached by following `parent`.
  std::shared_ptr<SkinnedMetaballCell> Root() const;

  /// 0 on a branch, else the smaller of DistanceFromLastBranch and DistanceToNextBranch.
  int DistanceFromBranch() const;
  /// 0 on a branch, else the steps up to the nearest branching ancestor.
  int DistanceFromLastBranch() const;
  /// 0 on a branch or when the single downward path reaches one, else 2147483647.
  int DistanceToNextBranch() const;
  /// Steps up to the first cell that is a root, has more than one child or has links.
  int DistanceFromLastLink() const;

  /// Appends a child at position with radius in_radius, depth one more than this cell's and
  /// this cell's colour, turned by CalcRotation. Returns null (changing nothing) when the
  /// position lies strictly inside in_radius * minDistanceCoef of any cell of the whole tree.
  std::shared_ptr<SkinnedMetaballCell> AddChild(const Vector3& position, float in_radius,
                                                float minDistanceCoef = 1.0f);
  /// Sets modelRotation: for a root, forward turned to up; otherwise the parent's rotation
  /// followed by the shortest arc carrying its forward axis onto the direction parent to cell.
  void CalcRotation();

  /// Positions of the subtree in pre-order as "(x, y, z)" items joined by ";" (structure,
  /// radii and colours are not recorded).
  std::string GetStringExpression() const;
  /// A new root from a tree text: the first item is the root, every further item a direct
  /// child of it, all with the given radius and colour (0, 0, 0). The whole text is read
  /// first; a malformed item (an empty text included) raises PositionTextError.
  static std::shared_ptr<SkinnedMetaballCell> ConstructFromString(std::string_view data, float radius);
  /// Reads one "(x, y, z)" item, exactly as MetaballCellCluster::ParseVector3.
  static Vector3 ParseVector3(std::string_view data);

 private:
  // The shared owner of this cell; cells handed to callbacks are the shared cells themselves.
  std::shared_ptr<SkinnedMetaballCell> Self() const;
};

}  // namespace sg
