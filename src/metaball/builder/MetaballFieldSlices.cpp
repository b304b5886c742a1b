// Slice-by-slice field accumulation. Each point visits only the rows of its box of influence
// that meet its sphere; samples it skips are those whose field is exactly 0, so the sums are
// the same as those of a pass over the whole box.
#include "metaball/builder/MetaballFieldSlices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sg {

namespace {

// Integer part of a float, kept in a range where the box arithmetic cannot overflow; NaN
// maps far below the grid, so that a point with a NaN box touches no sample.
int ClampedToInt(float v) {
  constexpr float kLimit = 1.0e9f;
  if (!(v >= -kLimit)) return -static_cast<int>(kLimit);
  if (v > kLimit) return static_cast<int>(kLimit);
  return static_cast<int>(v);
}

}  // namespace

void MetaballFieldSlices::Begin(const MetaballSampleGrid& grid,
                                std::span<const MetaballBuilder::MetaballPointInfo> points, float powerThreshold,
                                bool withColor, bool withSkin) {
  _grid = grid;
  _nx = grid.n[0];
  _ny = grid.n[1];
  _nz = grid.n[2];
  _words = (_nx + 63) / 64;
  _threshold = powerThreshold;
  _withColor = withColor;
  _withSkin = withSkin;
  const size_t slice = static_cast<size_t>(_nx) * static_cast<size_t>(_ny);
  // Padding lets vector loops run a few lanes past the last sample of the last row.
  _sliceStride = slice + 16;
  _bitsStride = static_cast<size_t>(_words) * static_cast<size_t>(_ny);

  for (int a = 0; a < 3; ++a) {
    _coord[a].resize(static_cast<size_t>(grid.n[a]) + 16);
    for (int i = 0; i < grid.n[a]; ++i) _coord[a][static_cast<size_t>(i)] = grid.Coordinate(a, i);
    std::fill(_coord[a].begin() + grid.n[a], _coord[a].end(), 0.0f);
  }

  _power.assign(_sliceStride * kPowerSlots, 0.0f);
  _bits.assign(_bitsStride * kPowerSlots, 0);
  const bool attributes = withColor || withSkin;
  _color.resize(withColor ? _sliceStride * 4 * kAttributeSlots : 0);
  _weight.resize(withSkin ? _sliceStride * 2 * kAttributeSlots : 0);
  _bone.resize(withSkin ? _sliceStride * 2 * kAttributeSlots : 0);
  std::fill(_color.begin(), _color.end(), 0.0f);
  std::fill(_weight.begin(), _weight.end(), 0.0f);
  std::fill(_bone.begin(), _bone.end(), 0);
  _dirty.assign(attributes ? static_cast<size_t>(_ny) * kAttributeSlots : 0, RowRange{});

  // Boxes of influence: h + 1 + floor((c - center - r) / s) to h + 1 + ceil((c - center + r) / s).
  _spans.clear();
  _spans.reserve(points.size());
  const float s = grid.cellSize;
  for (size_t q = 0; q < points.size(); ++q) {
    const MetaballBuilder::MetaballPointInfo& pt = points[q];
    PointSpan span;
    bool touches = true;
    for (int a = 0; a < 3; ++a) {
      const float lo = std::floor((pt.center[a] - grid.center[a] - pt.radius) / s);
      const float hi = std::ceil((pt.center[a] - grid.center[a] + pt.radius) / s);
      span.lo[a] = std::max(0, grid.h[a] + 1 + ClampedToInt(lo));
      span.hi[a] = std::min(grid.n[a] - 1, grid.h[a] + 1 + ClampedToInt(hi));
      if (span.lo[a] > span.hi[a]) touches = false;
      span.c[a] = pt.center[a];
      span.rgb[a] = pt.baseColor[a];
    }
    if (!touches) continue;
    span.radius = pt.radius;
    span.density = pt.density;
    span.index = static_cast<std::int32_t>(q);
    span.trim = std::isfinite(pt.radius) && pt.radius > 0.0f && std::isfinite(pt.center.x) &&
                std::isfinite(pt.center.y) && std::isfinite(pt.center.z);
    // A sample whose single-precision d is at most 1 lies well within this widened radius.
    span.trimRadius2 = static_cast<double>(pt.radius) * static_cast<double>(pt.radius) * (1.0 + 1.0e-3);
    _spans.push_back(span);
  }
}

void MetaballFieldSlices::ClearAttributes(size_t slot) {
  RowRange* rows = _dirty.data() + slot * static_cast<size_t>(_ny);
  for (int y = 0; y < _ny; ++y) {
    RowRange& r = rows[y];
    if (r.lo > r.hi) continue;
    const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(_nx) + static_cast<size_t>(r.lo);
    const size_t count = static_cast<size_t>(r.hi - r.lo + 1);
    if (_withColor) {
      for (int c = 0; c < 4; ++c) {
        std::memset(_color.data() + (slot * 4 + static_cast<size_t>(c)) * _sliceStride + offset, 0,
                    count * sizeof(float));
      }
    }
    if (_withSkin) {
      for (int k = 0; k < 2; ++k) {
        std::memset(_weight.data() + (slot * 2 + static_cast<size_t>(k)) * _sliceStride + offset, 0,
                    count * sizeof(float));
        std::memset(_bone.data() + (slot * 2 + static_cast<size_t>(k)) * _sliceStride + offset, 0,
                    count * sizeof(std::int32_t));
      }
    }
    r = RowRange{};
  }
}

void MetaballFieldSlices::Produce(int z) {
  const size_t slot = Slot(z, kPowerSlots);
  float* power = _power.data() + slot * _sliceStride;
  std::memset(power, 0, _sliceStride * sizeof(float));
  const size_t attributeSlot = Slot(z, kAttributeSlots);
  if (_withColor || _withSkin) ClearAttributes(attributeSlot);
  for (const PointSpan& span : _spans) {
    if (z < span.lo[2] || z > span.hi[2]) continue;
    AccumulatePoint(span, z, power, attributeSlot);
  }
  NudgeAndMark(power, _bits.data() + slot * _bitsStride);
}

void MetaballFieldSlices::AccumulatePoint(const PointSpan& p, int z, float* power, size_t attributeSlot) {
  const float* X = _coord[0].data();
  const float* Y = _coord[1].data();
  const float s = _grid.cellSize;
  const double x0 = X[0];
  const float rz = _coord[2][static_cast<size_t>(z)] - p.c[2];
  const float rz2 = rz * rz;
  const float cx = p.c[0], r = p.radius, density = p.density;
  const size_t nx = static_cast<size_t>(_nx);

  float* cr = nullptr;
  float* cg = nullptr;
  float* cb = nullptr;
  float* cw = nullptr;
  if (_withColor) {
    cr = _color.data() + (attributeSlot * 4 + 0) * _sliceStride;
    cg = _color.data() + (attributeSlot * 4 + 1) * _sliceStride;
    cb = _color.data() + (attributeSlot * 4 + 2) * _sliceStride;
    cw = _color.data() + (attributeSlot * 4 + 3) * _sliceStride;
  }
  float* w0 = nullptr;
  float* w1 = nullptr;
  std::int32_t* b0 = nullptr;
  std::int32_t* b1 = nullptr;
  if (_withSkin) {
    w0 = _weight.data() + (attributeSlot * 2 + 0) * _sliceStride;
    w1 = _weight.data() + (attributeSlot * 2 + 1) * _sliceStride;
    b0 = _bone.data() + (attributeSlot * 2 + 0) * _sliceStride;
    b1 = _bone.data() + (attributeSlot * 2 + 1) * _sliceStride;
  }
  RowRange* dirty = _dirty.empty() ? nullptr : _dirty.data() + attributeSlot * static_cast<size_t>(_ny);

  for (int y = p.lo[1]; y <= p.hi[1]; ++y) {
    const float ry = Y[y] - p.c[1];
    const float ry2 = ry * ry;
    int xa = p.lo[0], xb = p.hi[0];
    if (p.trim) {
      const double rest = p.trimRadius2 - (static_cast<double>(ry) * ry + static_cast<double>(rz) * rz);
      if (rest < 0.0) continue;
      const double half = std::sqrt(rest);
      const double first = std::floor((cx - half - x0) / s) - 2.0;
      const double last = std::ceil((cx + half - x0) / s) + 2.0;
      if (first > xb || last < xa) continue;
      if (first > xa) xa = static_cast<int>(first);
      if (last < xb) xb = static_cast<int>(last);
    }
    const size_t row = static_cast<size_t>(y) * nx;
    if (dirty) {
      RowRange& d = dirty[y];
      if (d.lo > d.hi) {
        d.lo = xa;
        d.hi = xb;
      } else {
        d.lo = std::min(d.lo, xa);
        d.hi = std::max(d.hi, xb);
      }
    }
    for (int x = xa; x <= xb; ++x) {
      const float rx = X[x] - cx;
      float sq = rx * rx + ry2;
      sq = sq + rz2;
      const float d = std::sqrt(sq) / r;
      float pw = 0.0f;
      if (!(d > 1.0f)) {
        float t = 1.0f - d;
        t = t * t;
        pw = (t > 0.0f ? t : 0.0f) * density;
      }
      const size_t i = row + static_cast<size_t>(x);
      power[i] += pw;
      if (pw > 0.0f) {
        if (cr) {
          cr[i] += pw * p.rgb[0];
          cg[i] += pw * p.rgb[1];
          cb[i] += pw * p.rgb[2];
          cw[i] += pw;
        }
        if (w0 && (pw > w0[i] || pw > w1[i])) {
          if (w1[i] <= w0[i]) {
            w1[i] = pw;
            b1[i] = p.index;
          } else {
            w0[i] = pw;
            b0[i] = p.index;
          }
        }
      }
    }
  }
}

void MetaballFieldSlices::NudgeAndMark(float* power, std::uint64_t* bits) const {
  const float t0 = _threshold;
  const float raised = t0 + 0.001f;
  std::memset(bits, 0, _bitsStride * sizeof(std::uint64_t));
  for (int y = 0; y < _ny; ++y) {
    float* row = power + static_cast<size_t>(y) * static_cast<size_t>(_nx);
    std::uint64_t* words = bits + static_cast<size_t>(y) * static_cast<size_t>(_words);
    for (int x = 0; x < _nx; ++x) {
      const float pw = row[x];
      if (!(t0 <= pw)) continue;
      if (pw - t0 < 0.001f) row[x] = raised;
      words[x >> 6] |= std::uint64_t{1} << (x & 63);
    }
  }
}

std::size_t MetaballFieldSlices::ByteCount() const {
  size_t bytes = (_power.capacity() + _color.capacity() + _weight.capacity()) * sizeof(float) +
                 _bone.capacity() * sizeof(std::int32_t) + _bits.capacity() * sizeof(std::uint64_t) +
                 _spans.capacity() * sizeof(PointSpan) + _dirty.capacity() * sizeof(RowRange);
  for (const auto& c : _coord) bytes += c.capacity() * sizeof(float);
  return bytes;
}

}  // namespace sg
