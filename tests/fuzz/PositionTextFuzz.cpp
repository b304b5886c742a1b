// Positions texts: the cells' lenient reader and the tool's strict check never crash, agree on
// what the strict form accepts, and our own writer's text reads back to the same text.
#include "FuzzCheck.h"
#include "metaball/cells/MetaballCellCluster.h"
#include "metaball/cells/PositionText.h"
#include "metaball/cells/PositionTextError.h"
#include "metaball/cells/SkinnedMetaballCell.h"
#include "metaball/io/PositionsFile.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

std::optional<std::vector<sg::Vector3>> Lenient(std::string_view text) {
  try {
    return sg::PositionText::ParseItems(text);
  } catch (const sg::PositionTextError& e) {
    sg::fuzz::Check(std::strlen(e.what()) > 0, "an empty position error");
    return std::nullopt;
  }
}

std::optional<sg::Vector3> Single(sg::Vector3 (*parse)(std::string_view), std::string_view text) {
  try {
    return parse(text);
  } catch (const sg::PositionTextError&) {
    return std::nullopt;
  }
}

bool SameBits(const sg::Vector3& a, const sg::Vector3& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace sg;
  fuzz::Quiet();
  const std::string_view text = fuzz::Text(data, size);
  const auto items = Lenient(text);
  const Result<void> strict = PositionsFile::Check(text);
  if (strict.HasError()) fuzz::CheckErrorLine(strict.GetError());
  fuzz::Check(strict.HasError() || items.has_value(), "the strict check accepts what the cells' reader refuses");

  // Both single-item readers read an item alike.
  const auto clusterItem = Single(&MetaballCellCluster::ParseVector3, text);
  const auto skinned = Single(&SkinnedMetaballCell::ParseVector3, text);
  fuzz::Check(clusterItem.has_value() == skinned.has_value() && (!clusterItem || SameBits(*clusterItem, *skinned)),
              "the two ParseVector3 readers differ");

  if (!items || items->empty()) return 0;
  for (const Vector3& p : *items)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || std::fabs(p.x) > 1e9f ||
        std::fabs(p.y) > 1e9f || std::fabs(p.z) > 1e9f)
      return 0;
  // Written by a cluster with three decimals, read back and written again: the same text, and
  // strict.
  MetaballCellCluster cluster;
  cluster.ReadPositionsString(text);
  const std::string written = cluster.GetPositionsString();
  fuzz::Check(cluster.CellCount() == static_cast<int>(items->size()), "the cluster lost items");
  MetaballCellCluster reread;
  reread.ReadPositionsString(written);
  fuzz::Check(reread.GetPositionsString() == written, "our own positions text changes when read back: " + written);
  fuzz::Check(PositionsFile::Check(written).IsValid(), "our own positions text is not strict: " + written);
  return 0;
}
