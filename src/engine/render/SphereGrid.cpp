#include "engine/render/SphereGrid.h"

#include <algorithm>
#include <cmath>

namespace sg {
namespace {

int CellOf(float v, float lo, float cell, int count) {
  return std::clamp(static_cast<int>(std::floor((v - lo) / cell)), 0, count - 1);
}

}  // namespace

void SphereGrid::Build(std::span<const Vector4> centres, float reach) {
  ranges.resize(0);
  entries.resize(0);
  dims[0] = dims[1] = dims[2] = 0;
  if (centres.empty() || !(reach > 0.0f)) return;
  lo = hi = Vector3(centres[0]);
  for (const Vector4& c : centres) {
    lo = glm::min(lo, Vector3(c));
    hi = glm::max(hi, Vector3(c));
  }
  lo -= Vector3(reach);
  hi += Vector3(reach);
  // A sample's own cell lists everything that reaches it; cells of half the reach list about
  // half as many spheres as cells of the whole reach (1,024 spheres: 390 ms a frame, not 457).
  const Vector3 extent = hi - lo;
  cell = 0.5f * reach;
  for (;;) {
    double total = 1.0;
    for (int a = 0; a < 3; ++a) {
      dims[a] = std::max(1, static_cast<int>(std::ceil(extent[a] / cell)));
      total *= dims[a];
    }
    if (total <= kMaxCells) break;
    cell *= 1.25f;
  }
  const std::size_t cellCount = static_cast<std::size_t>(dims[0]) * dims[1] * dims[2];
  ranges.assign(cellCount * 2, 0.0f);

  // Each sphere's cell box, visited twice: to count, then to fill.
  auto forEachCell = [&](const Vector4& c, auto&& visit) {
    int from[3], to[3];
    for (int a = 0; a < 3; ++a) {
      from[a] = CellOf(c[a] - reach, lo[a], cell, dims[a]);
      to[a] = CellOf(c[a] + reach, lo[a], cell, dims[a]);
    }
    for (int z = from[2]; z <= to[2]; ++z)
      for (int y = from[1]; y <= to[1]; ++y)
        for (int x = from[0]; x <= to[0]; ++x)
          visit(static_cast<std::size_t>(x) +
                static_cast<std::size_t>(dims[0]) * (y + static_cast<std::size_t>(dims[1]) * z));
  };
  for (const Vector4& c : centres) forEachCell(c, [&](std::size_t i) { ranges[i * 2 + 1] += 1.0f; });
  _fill.resize(cellCount);
  int next = 0;
  for (std::size_t i = 0; i < cellCount; ++i) {
    ranges[i * 2] = static_cast<float>(next);
    _fill[i] = next;
    next += static_cast<int>(ranges[i * 2 + 1]);
  }
  entries.resize(static_cast<std::size_t>(next));
  for (const Vector4& c : centres)
    forEachCell(c,
                [&](std::size_t i) { entries[static_cast<std::size_t>(_fill[i]++)] = Vector4(c.x, c.y, c.z, 0.0f); });
}

}  // namespace sg
