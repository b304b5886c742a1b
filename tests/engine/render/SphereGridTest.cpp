#include "engine/render/SphereGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace sg {
namespace {

// Every sample's own cell lists every sphere that reaches it: the field summed over the cell
// is the field summed over all spheres. Cases: a disc, a cloud, one far outlier that makes the
// cells grow to stay within the cell limit.
TEST(SphereGrid, EachSamplesCellListsEverySphereThatReachesIt) {
  struct Case {
    const char* what;
    int count;
    float spread;
    bool outlier;
  };
  for (const Case& c :
       {Case{"disc", 1024, 3.0f, false}, Case{"cloud", 300, 1.5f, false}, Case{"outlier", 200, 1.0f, true}}) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-c.spread, c.spread);
    std::vector<Vector4> centres;
    for (int i = 0; i < c.count; ++i)
      centres.push_back({u(rng), u(rng), std::string(c.what) == "disc" ? 0.0f : u(rng), 0.0f});
    if (c.outlier) centres.push_back({400.0f, -300.0f, 50.0f, 0.0f});
    const float reach = 0.5f;
    SphereGrid g;
    g.Build(centres, reach);
    ASSERT_LE(static_cast<long>(g.dims[0]) * g.dims[1] * g.dims[2], SphereGrid::kMaxCells);
    for (int sample = 0; sample < 2000; ++sample) {
      const Vector3 p(u(rng), u(rng), u(rng) * 0.3f);
      int cell[3];
      for (int a = 0; a < 3; ++a)
        cell[a] = std::clamp(static_cast<int>(std::floor((p[a] - g.lo[a]) / g.cell)), 0, g.dims[a] - 1);
      const std::size_t i =
          static_cast<std::size_t>(cell[0]) + g.dims[0] * (cell[1] + static_cast<std::size_t>(g.dims[1]) * cell[2]);
      const int first = static_cast<int>(g.ranges[i * 2]), count = static_cast<int>(g.ranges[i * 2 + 1]);
      int listed = 0, reaching = 0;
      for (int k = first; k < first + count; ++k) listed += glm::distance(Vector3(g.entries[k]), p) < reach ? 1 : 0;
      for (const Vector4& s : centres) reaching += glm::distance(Vector3(s), p) < reach ? 1 : 0;
      ASSERT_EQ(listed, reaching) << "sample " << sample;
    }
  }
}

}  // namespace
}  // namespace sg
