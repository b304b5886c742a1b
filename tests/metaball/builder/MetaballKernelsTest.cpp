// The vector kernels of the field slices and the vertex batch give the same bits as their
// one-lane loops (which run on machines without the vector unit). Where the kernels are not in
// use these tests skip: both sides would be the one-lane loop. The golden mesh hashes run a
// second time with SLIMEGATE_SCALAR_KERNELS=1 (tests/CMakeLists.txt), so the one-lane loops
// are held to the same results on every machine.
#include "metaball/builder/MetaballCpu.h"
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballVertexBatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace sg {
namespace {

using Point = MetaballBuilder::MetaballPointInfo;

bool InsideBit(const MetaballFieldSlices& f, int z, int x, int y) {
  const std::uint64_t* row = f.Bits(z) + static_cast<size_t>(y) * static_cast<size_t>(f.wordsPerRow());
  return (row[x >> 6] >> (x & 63)) & 1;
}

// A sample ends an edge crossing the threshold when a neighbour along x, y or z differs.
bool EndsCrossing(const MetaballFieldSlices& f, int nz, int x, int y, int z) {
  const bool in = InsideBit(f, z, x, y);
  const int nb[6][3] = {{x - 1, y, z}, {x + 1, y, z}, {x, y - 1, z}, {x, y + 1, z}, {x, y, z - 1}, {x, y, z + 1}};
  for (const auto& n : nb) {
    if (n[0] < 0 || n[1] < 0 || n[2] < 0 || n[0] >= f.nx() || n[1] >= f.ny() || n[2] >= nz) continue;
    if (InsideBit(f, n[2], n[0], n[1]) != in) return true;
  }
  return false;
}

/// Why the vector kernels cannot be compared with the one-lane loops here, or null.
const char* NoVectorKernels() {
  if (!MetaballCpu::HasAvx2()) return "this CPU has no AVX2: only the one-lane loops run here";
  if (MetaballCpu::ScalarForced()) return "SLIMEGATE_SCALAR_KERNELS forces the one-lane loops";
  return nullptr;
}

TEST(MetaballFieldSlices, VectorAndScalarKernelsAgree) {
  if (const char* why = NoVectorKernels()) GTEST_SKIP() << why;
  std::mt19937 rng(99);
  auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE(run);
    // Grids whose rows span one to three words; sometimes far more overlapping points than
    // the kept field values can hold, so that some rows are computed again.
    const MetaballSampleGrid grid =
        MetaballSampleGrid::Layout(Vector3(uniform(-1, 1), 0, 0), Vector3(uniform(0.5f, 3.0f), 1.0f, 0.8f), 0.07f);
    std::vector<Point> points;
    const int count = run % 3 == 2 ? 40 : 6;
    for (int i = 0; i < count; ++i) {
      Point p;
      p.center = Vector3(uniform(-1.5f, 1.5f), uniform(-0.8f, 0.8f), uniform(-0.6f, 0.6f));
      p.radius = i % 5 == 4 ? uniform(0.0f, 0.05f) : uniform(0.3f, 1.2f);
      p.density = i % 4 == 3 ? -uniform(0.1f, 0.8f) : uniform(0.3f, 1.2f);
      p.baseColor = Vector3(uniform(0, 1), uniform(0, 1), uniform(0, 1));
      points.push_back(p);
    }
    // Below a negative threshold only a carved hole has a surface.
    const float threshold = run % 4 == 1 ? -0.05f : 0.2f;
    if (threshold < 0.0f) {
      Point hole;
      hole.radius = 0.7f;
      hole.density = -1.0f;
      points.push_back(hole);
    }
    MetaballFieldSlices fast, slow;
    slow.useVectorKernel = false;
    fast.Begin(grid, points, threshold, {.withColor = true, .withSkin = true});
    slow.Begin(grid, points, threshold, {.withColor = true, .withSkin = true});
    const int nz = grid.n[2];
    const size_t slice = static_cast<size_t>(grid.n[0]) * static_cast<size_t>(grid.n[1]);
    int ends = 0;
    for (int k = 0; k <= nz; ++k) {
      if (k < nz) {
        fast.ComputeSlice(k);
        slow.ComputeSlice(k);
        ASSERT_EQ(std::memcmp(fast.Power(k), slow.Power(k), slice * sizeof(float)), 0) << "slice " << k;
        ASSERT_EQ(std::memcmp(fast.Bits(k), slow.Bits(k),
                              static_cast<size_t>(fast.wordsPerRow()) * static_cast<size_t>(grid.n[1]) * 8),
                  0);
      }
      if (k == 0) continue;
      const int z = k - 1;
      fast.ComputeSliceAttributes(z);
      slow.ComputeSliceAttributes(z);
      for (int y = 0; y < grid.n[1]; ++y)
        for (int x = 0; x < grid.n[0]; ++x) {
          if (!EndsCrossing(fast, nz, x, y, z)) continue;
          ++ends;
          const size_t i = static_cast<size_t>(y) * static_cast<size_t>(grid.n[0]) + static_cast<size_t>(x);
          ASSERT_EQ(std::memcmp(fast.ColorSums(z) + 4 * i, slow.ColorSums(z) + 4 * i, 16), 0);
          ASSERT_EQ(std::memcmp(fast.Bones(z) + i, slow.Bones(z) + i, 16), 0);
        }
    }
    EXPECT_GT(ends, 0);
  }
}

TEST(MetaballVertexBatch, VectorAndScalarLanesAgree) {
  if (const char* why = NoVectorKernels()) GTEST_SKIP() << why;
  std::mt19937 rng(5);
  auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  MetaballVertexBatch::Params params;
  params.threshold = 0.25f;
  params.uDir = Vector3(0.3f, -0.2f, 0.9f);
  params.vDir = Vector3(0.0f, 1.0f, 0.1f);
  params.uvOffset = Vector3(0.5f, -1.0f, 2.0f);
  params.mesh.withColor = true;
  for (int run = 0; run < 4; ++run) {
    params.mesh.bReverse = run % 2 == 1;
    MetaballVertexBatch fast, slow;
    fast.count = slow.count = 61;  // a partial last group of lanes
    for (int l = 0; l < fast.count; ++l) {
      fast.pi[l] = uniform(0.26f, 1.0f);
      fast.pj[l] = uniform(0.0f, 0.24f);
      for (int a = 0; a < 3; ++a) {
        // Gradients normalised, kept as they are (squared length 0.001 or less) or zero.
        const float scale = l % 3 == 0 ? 0.01f : l % 3 == 1 ? 1.0f : 0.0f;
        fast.gi[a][l] = scale * uniform(-1, 1);
        fast.gj[a][l] = l % 7 == 0 ? -fast.gi[a][l] : scale * uniform(-1, 1);
        fast.si[a][l] = uniform(-3, 3);
        fast.sj[a][l] = fast.si[a][l] + 0.1f;
      }
      for (int c = 0; c < 4; ++c) {
        fast.ci[l][c] = l % 5 == 0 ? 0.0f : uniform(0, 2);
        fast.cj[l][c] = l % 5 == 0 ? 0.0f : uniform(0, 2);
      }
    }
    slow = fast;
    fast.Compute(params, true);
    slow.Compute(params, false);
    for (int l = 0; l < fast.count; ++l) {
      for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(std::memcmp(&fast.position[a][l], &slow.position[a][l], 4), 0);
        EXPECT_EQ(std::memcmp(&fast.normal[a][l], &slow.normal[a][l], 4), 0) << l;
      }
      for (int k = 0; k < 2; ++k) EXPECT_EQ(std::memcmp(&fast.uv[k][l], &slow.uv[k][l], 4), 0);
      for (int c = 0; c < 4; ++c) EXPECT_EQ(std::memcmp(&fast.color[c][l], &slow.color[c][l], 4), 0);
    }
    // The records per vertex: the vector copy writes the lanes' bytes and nothing past them.
    const int n = fast.count;
    std::vector<Vector3> positions[2], normals[2];
    std::vector<Vector2> uvs[2];
    std::vector<Color> colors[2];
    for (int k = 0; k < 2; ++k) {
      positions[k].assign(n + 1, Vector3(7.0f));
      normals[k].assign(n + 1, Vector3(7.0f));
      uvs[k].assign(n + 1, Vector2(7.0f));
      colors[k].assign(n + 1, Color(7, 7, 7, 7));
      fast.Store(positions[k].data(), uvs[k].data(), normals[k].data(), colors[k].data(), k == 0);
    }
    EXPECT_EQ(std::memcmp(positions[0].data(), positions[1].data(), sizeof(Vector3) * (n + 1)), 0);
    EXPECT_EQ(std::memcmp(normals[0].data(), normals[1].data(), sizeof(Vector3) * (n + 1)), 0);
    EXPECT_EQ(std::memcmp(uvs[0].data(), uvs[1].data(), sizeof(Vector2) * (n + 1)), 0);
    EXPECT_EQ(std::memcmp(colors[0].data(), colors[1].data(), sizeof(Color) * (n + 1)), 0);
    EXPECT_EQ(positions[0][n], Vector3(7.0f));
    EXPECT_EQ(std::memcmp(&positions[0][n - 1].x, &fast.position[0][n - 1], 4), 0);
    EXPECT_EQ(std::memcmp(&colors[0][9].b, &fast.color[2][9], 4), 0);
  }
}

}  // namespace
}  // namespace sg
