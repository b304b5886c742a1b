/*
 * Samples the points' field on a regular grid and meshes the surface where it crosses
 * powerThreshold. Each step fills whole-grid arrays that later steps read: summed powers, colours
 * and bone weights, then inside flags and gradients, then one vertex per crossed grid edge, and
 * last the triangles that join these vertices cell by cell. The inside step must come before the
 * gradients and crossings, as it also shifts powers they read.
 */
#include "ReferenceMetaballMesh.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sg::testing {

namespace {

// Lengths up to 1e-5 give the zero vector, so a flat spot in the field causes no division by zero.
Vector3 Normalize(const Vector3& v) {
  const float m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return m > 1e-5f ? v / m : Vector3(0.0f);
}

}  // namespace

void ReferenceMetaballMesh(Mesh& mesh, const Vector3& center, const Vector3& extent, float cellSize,
                           std::span<const MetaballBuilder::MetaballPointInfo> points, float powerThreshold,
                           bool bReverse, const Vector3& uDir, const Vector3& vDir, const Vector3& uvOffset,
                           bool withSkin, bool withColor) {
  using MB = MetaballBuilder;
  const float s = cellSize;
  int h[3], n[3];
  // Sample h + 1 lies on center, with one more layer on the low side than on the high one. With s
  // = 1 and an extent of 4, h is 4, n is 10 and the samples run from -5 to 4.
  for (int a = 0; a < 3; ++a) {
    h[a] = static_cast<int>(std::ceil(extent[a] / s));
    n[a] = 2 * h[a] + 2;
  }
  const int nx = n[0], ny = n[1], nz = n[2];
  const size_t N = static_cast<size_t>(nx) * ny * nz;
  auto index = [&](int x, int y, int z) { return static_cast<size_t>(x + nx * (y + ny * z)); };

  std::vector<float> power(N, 0.0f);
  std::vector<Vector3> positions(N);
  std::vector<Vector3> gradients(N, Vector3(0.0f));
  std::vector<int> edgeVertex(3 * N, -1);
  std::vector<char> inside(N, 0);
  std::vector<Vector4> colorSums(N, Vector4(0.0f));
  std::vector<BoneWeight> sampleWeights(N);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x)
        positions[index(x, y, z)] =
            center + s * Vector3(static_cast<float>(x - (h[0] + 1)), static_cast<float>(y - (h[1] + 1)),
                                 static_cast<float>(z - (h[2] + 1)));

  for (size_t q = 0; q < points.size(); ++q) {
    const MB::MetaballPointInfo& pt = points[q];
    int lo[3], hi[3];
    bool empty = false;
    for (int a = 0; a < 3; ++a) {
      // Rounds outward, then clamps to the grid. With s = 1, h = 4 and center 0, a point at 1.5 of
      // radius 1 gets lo = 5 + floor(0.5) = 5 and hi = 5 + ceil(2.5) = 8.
      lo[a] = std::max(0, h[a] + 1 + static_cast<int>(std::floor((pt.center[a] - center[a] - pt.radius) / s)));
      hi[a] = std::min(n[a] - 1, h[a] + 1 + static_cast<int>(std::ceil((pt.center[a] - center[a] + pt.radius) / s)));
      empty = empty || lo[a] > hi[a];
    }
    if (empty) continue;
    for (int z = lo[2]; z <= hi[2]; ++z)
      for (int y = lo[1]; y <= hi[1]; ++y)
        for (int x = lo[0]; x <= hi[0]; ++x) {
          const size_t i = index(x, y, z);
          const float p = MB::CalcPower(positions[i] - pt.center, pt.radius, pt.density);
          power[i] += p;
          if (!(p > 0.0f)) continue;
          if (withSkin) {
            BoneWeight& bw = sampleWeights[i];
            if (p > bw.weight0 || p > bw.weight1) {
              // The smaller kept weight gives way, so the two strongest points remain. From
              // weights of 0, powers 3, 5 and 4 set weight1 = 3, weight0 = 5, then weight1 = 4.
              if (bw.weight1 <= bw.weight0) {
                bw.weight1 = p;
                bw.boneIndex1 = static_cast<int>(q);
              } else {
                bw.weight0 = p;
                bw.boneIndex0 = static_cast<int>(q);
              }
            }
          }
          if (withColor) colorSums[i] += Vector4(p * pt.baseColor.x, p * pt.baseColor.y, p * pt.baseColor.z, p);
        }
  }

  for (size_t i = 0; i < N; ++i) {
    inside[i] = powerThreshold <= power[i];
    // A power equal to the threshold would give 0 in the strict sign test below, leaving no vertex
    // on an edge whose end counts as inside.
    if (inside[i] && power[i] - powerThreshold < 0.001f) power[i] = powerThreshold + 0.001f;
  }

  for (int z = 1; z < nz - 1; ++z)
    for (int y = 1; y < ny - 1; ++y)
      for (int x = 1; x < nx - 1; ++x) {
        Vector3 g(power[index(x + 1, y, z)] - power[index(x - 1, y, z)],
                  power[index(x, y + 1, z)] - power[index(x, y - 1, z)],
                  power[index(x, y, z + 1)] - power[index(x, y, z - 1)]);
        if (g.x * g.x + g.y * g.y + g.z * g.z > 0.001f) g = Normalize(g);
        gradients[index(x, y, z)] = g;
      }

  constexpr int kCap = 299999;
  const float t0 = powerThreshold;
  std::vector<Vector3> vertices, normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
  std::vector<BoneWeight> weights;
  int count = 0;
  for (int z = 0; z < nz && count < kCap; ++z)
    for (int y = 0; y < ny && count < kCap; ++y)
      for (int x = 0; x < nx && count < kCap; ++x)
        for (int a = 0; a < 3 && count < kCap; ++a) {
          const int c[3] = {x + (a == 0), y + (a == 1), z + (a == 2)};
          if (c[a] >= n[a]) continue;
          const size_t i = index(x, y, z), j = index(c[0], c[1], c[2]);
          if (!((power[i] - t0) * (power[j] - t0) < 0.0f)) continue;
          // Share of the way from i to j: powers 1.0 and 0.2 with a threshold of 0.4 give -0.6 /
          // -0.8 = 0.75.
          const float f = (t0 - power[i]) / (power[j] - power[i]);
          const Vector3 p = f * positions[j] + (1.0f - f) * positions[i];
          const Vector3 o = p + uvOffset;
          vertices.push_back(p);
          uvs.push_back(
              Vector2(o.x * uDir.x + o.y * uDir.y + o.z * uDir.z, o.x * vDir.x + o.y * vDir.y + o.z * vDir.z));
          Vector3 nrm = Normalize(f * gradients[j] + (1.0f - f) * gradients[i]);
          // The gradient points towards rising power, into the body, so the outward normal is its
          // negative.
          normals.push_back(bReverse ? nrm : -nrm);
          if (withColor) {
            const Vector4 k = f * colorSums[j] + (1.0f - f) * colorSums[i];
            colors.push_back(k.w <= 0.0f ? Color(1, 1, 1, 1) : Color(k.x / k.w, k.y / k.w, k.z / k.w, 1.0f));
          }
          if (withSkin) {
            // The stronger end is the inside one, as the two powers lie on either side of the
            // threshold.
            const BoneWeight& sw = sampleWeights[power[i] > power[j] ? i : j];
            const float s2 = sw.weight0 + sw.weight1;
            BoneWeight bw;
            if (s2 <= 0.0f) {
              Debug::LogError("invalid boneweight");
            } else if (sw.weight0 > sw.weight1) {
              bw.weight0 = sw.weight0 / s2;
              bw.boneIndex0 = sw.boneIndex0;
              bw.weight1 = sw.weight1 / s2;
              bw.boneIndex1 = sw.boneIndex1;
            } else {
              bw.weight0 = sw.weight1 / s2;
              bw.boneIndex0 = sw.boneIndex1;
              bw.weight1 = sw.weight0 / s2;
              bw.boneIndex1 = sw.boneIndex0;
            }
            // Pushed even after the error, so that weights stay in step with vertices.
            weights.push_back(bw);
          }
          edgeVertex[static_cast<size_t>(a) * N + i] = count++;
        }

  std::vector<uint32_t> triangles;
  if (count >= 4) {
    for (int z = 0; z < nz - 1; ++z)
      for (int y = 0; y < ny - 1; ++y)
        for (int x = 0; x < nx - 1; ++x) {
          int caseNumber = 0;
          for (int c = 0; c < 8; ++c)
            if (inside[index(x + (c & 1), y + ((c >> 1) & 1), z + ((c >> 2) & 1))]) caseNumber |= 1 << c;
          int vertexOf[12];
          for (int sgm = 0; sgm < 12; ++sgm) {
            const int a = sgm / 4;
            int o[3] = {0, 0, 0};
            // Edges 0-3 run along x, 4-7 along y and 8-11 along z, and the low bits pick the start
            // corner. Edge 6 gives a = 1, o[2] = 0, o[0] = 1: along y from corner (1, 0, 0).
            o[(a + 1) % 3] = sgm % 2;
            o[(a + 2) % 3] = (sgm / 2) % 2;
            vertexOf[sgm] = edgeVertex[static_cast<size_t>(a) * N + index(x + o[0], y + o[1], z + o[2])];
          }
          const MB::MB3DCubePattern& cp = MB::__cubePatterns[static_cast<size_t>(caseNumber)];
          const size_t L = cp.MatchingInfo.GetTargetPrimitiveIndexBuffer().size();
          for (size_t l = 0; l + 2 < L; l += 3) {
            const int t[3] = {vertexOf[cp.IndexBuf[l]], vertexOf[cp.IndexBuf[l + 1]], vertexOf[cp.IndexBuf[l + 2]]};
            // Once count reaches kCap the vertex scan stops, so edges past it still hold -1 and
            // their triangles are dropped.
            if (t[0] < 0 || t[1] < 0 || t[2] < 0) continue;
            for (int k : t) triangles.push_back(static_cast<uint32_t>(k));
          }
        }
  }
  // Turning the whole list round flips each triangle's winding, to match the normals that bReverse
  // leaves unnegated: a b c d e f becomes f e d c b a.
  if (bReverse) std::reverse(triangles.begin(), triangles.end());

  mesh.vertices(std::move(vertices));
  mesh.uv(std::move(uvs));
  if (withColor) mesh.colors(std::move(colors));
  mesh.normals(std::move(normals));
  mesh.triangles(std::move(triangles));
  if (withSkin) mesh.boneWeights(std::move(weights));
}

}  // namespace sg::testing
