#include "metaball/builder/MetaballSurfaceSweep.h"

#include "metaball/builder/MetaballBuilder.h"

namespace sg {

const std::array<MetaballCaseTriangles, 256>& MetaballCompactCases() {
  static const std::array<MetaballCaseTriangles, 256> table = [] {
    std::array<MetaballCaseTriangles, 256> t{};
    for (size_t c = 0; c < 256; ++c) {
      const MetaballBuilder::MB3DCubePattern& p = MetaballBuilder::__cubePatterns[c];
      const size_t count = p.MatchingInfo.GetTargetPrimitiveIndexBuffer().size();
      t[c].count = static_cast<std::uint8_t>(count);
      for (size_t l = 0; l < count; ++l) t[c].segment[l] = static_cast<std::uint8_t>(p.IndexBuf[l]);
    }
    return t;
  }();
  return table;
}

}  // namespace sg
