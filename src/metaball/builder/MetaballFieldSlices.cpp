// Slice-by-slice field accumulation. Each point visits only the rows of its box of influence
// that meet its sphere; samples it skips are those whose field is exactly 0, so the sums are
// the same as those of a pass over the whole box.
#include "metaball/builder/MetaballFieldSlices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace sg {

namespace {

using RowRange = MetaballFieldSlices::RowRange;
using PointSpan = MetaballFieldSlices::PointSpan;

/// One point's rows within one slice, with what the field needs there.
struct DiscJob {
  const PointSpan* span = nullptr;
  const float* X = nullptr;  ///< sample x coordinates
  const float* Y = nullptr;  ///< sample y coordinates
  float rz2 = 0.0f;          ///< squared z offset of the slice from the centre
  float invSpacing = 0.0f;
  size_t nx = 0;
  float* power = nullptr;  ///< the slice
  float* color[4] = {};    ///< colour sum planes, or null
  float* weight[2] = {};   ///< bone weight planes, or null
  std::int32_t* bone[2] = {};
  RowRange* powerRows = nullptr;      ///< valid samples per row, grown here
  RowRange* attributeRows = nullptr;  ///< the same for the attribute planes, or null
};

// Samples of row y that the point may reach: its box, cut to the sphere where that is safe.
// The cut keeps every sample whose single-precision d can be at most 1 (a widened radius and
// two spare samples on each side), so the samples it drops all get exactly 0.
bool RowSpan(const DiscJob& job, float ry, int& xa, int& xb) {
  const PointSpan& p = *job.span;
  xa = p.lo[0];
  xb = p.hi[0];
  if (!p.trim) return true;
  const float rest = p.trimRadius2 - (ry * ry + job.rz2);
  if (!(rest >= 0.0f)) return false;
  const float half = std::sqrt(rest) * job.invSpacing;
  const float first = std::floor(p.gridX - half) - 2.0f;
  const float last = std::ceil(p.gridX + half) + 2.0f;
  if (first > static_cast<float>(xb) || last < static_cast<float>(xa)) return false;
  if (first > static_cast<float>(xa)) xa = static_cast<int>(first);
  if (last < static_cast<float>(xb)) xb = static_cast<int>(last);
  return true;
}

void ZeroSamples(const DiscJob& job, size_t row, int from, int to) {
  const size_t offset = row + static_cast<size_t>(from);
  const size_t count = static_cast<size_t>(to - from + 1);
  std::memset(job.power + offset, 0, count * sizeof(float));
  for (float* c : job.color)
    if (c) std::memset(c + offset, 0, count * sizeof(float));
  for (int k = 0; k < 2; ++k) {
    if (!job.weight[k]) continue;
    std::memset(job.weight[k] + offset, 0, count * sizeof(float));
    std::memset(job.bone[k] + offset, 0, count * sizeof(std::int32_t));
  }
}

// Grows row y's valid range by [xa, xb] and returns the range valid before: samples outside
// it start from 0 instead of their old contents. A gap between the two is zeroed, so that the
// range stays one piece.
RowRange Cover(const DiscJob& job, size_t row, int y, int xa, int xb) {
  RowRange& r = job.powerRows[y];
  const RowRange before = r;
  if (r.empty()) {
    r = {xa, xb};
  } else {
    if (xb < r.lo - 1) ZeroSamples(job, row, xb + 1, r.lo - 1);
    if (xa > r.hi + 1) ZeroSamples(job, row, r.hi + 1, xa - 1);
    r.lo = std::min(r.lo, xa);
    r.hi = std::max(r.hi, xb);
  }
  if (job.attributeRows) job.attributeRows[y] = r;
  return before;
}

// The field of one point at each sample: d = |p - c| / r, 0 beyond 1, else max((1 - d)^2, 0)
// times the density (a NaN d gives 0); the squared length sums x, y, z in that order. Power
// always adds the field; colour and bone weights only a positive one.
void AccumulateDiscScalar(const DiscJob& job) {
  const PointSpan& p = *job.span;
  const bool attributes = job.attributeRows != nullptr;
  for (int y = p.lo[1]; y <= p.hi[1]; ++y) {
    const float ry = job.Y[y] - p.c[1];
    int xa = 0, xb = 0;
    if (!RowSpan(job, ry, xa, xb)) continue;
    const size_t row = static_cast<size_t>(y) * job.nx;
    const RowRange before = Cover(job, row, y, xa, xb);
    const float ry2 = ry * ry;
    for (int x = xa; x <= xb; ++x) {
      const float rx = job.X[x] - p.c[0];
      float sq = rx * rx + ry2;
      sq = sq + job.rz2;
      const float d = std::sqrt(sq) / p.radius;
      float pw = 0.0f;
      if (!(d > 1.0f)) {
        float t = 1.0f - d;
        t = t * t;
        pw = (t > 0.0f ? t : 0.0f) * p.density;
      }
      const size_t i = row + static_cast<size_t>(x);
      const bool kept = before.Contains(x);
      job.power[i] = (kept ? job.power[i] : 0.0f) + pw;
      if (!attributes) continue;
      if (job.color[0]) {
        for (int c = 0; c < 4; ++c) {
          float sum = kept ? job.color[c][i] : 0.0f;
          if (pw > 0.0f) sum = sum + (c < 3 ? pw * p.rgb[c] : pw);
          job.color[c][i] = sum;
        }
      }
      if (job.weight[0]) {
        float w0 = kept ? job.weight[0][i] : 0.0f, w1 = kept ? job.weight[1][i] : 0.0f;
        std::int32_t b0 = kept ? job.bone[0][i] : 0, b1 = kept ? job.bone[1][i] : 0;
        // Keep the two strongest points: replace the weaker one.
        if (pw > 0.0f && (pw > w0 || pw > w1)) {
          if (w1 <= w0) {
            w1 = pw;
            b1 = p.index;
          } else {
            w0 = pw;
            b0 = p.index;
          }
        }
        job.weight[0][i] = w0;
        job.weight[1][i] = w1;
        job.bone[0][i] = b0;
        job.bone[1][i] = b1;
      }
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define SG_FIELD_AVX2 1
bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Eight samples at a time, the same operations lane by lane as AccumulateDiscScalar (no fused
// multiply-add: the target adds AVX2 only). Lanes past the row's last sample are left as
// they are (the buffers are padded for the loads).
__attribute__((target("avx2"))) void AccumulateDiscAvx2(const DiscJob& job) {
  const PointSpan& p = *job.span;
  const bool attributes = job.attributeRows != nullptr;
  const __m256 cx = _mm256_set1_ps(p.c[0]), rz2 = _mm256_set1_ps(job.rz2);
  const __m256 radius = _mm256_set1_ps(p.radius), density = _mm256_set1_ps(p.density);
  const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
  const __m256 rgb[3] = {_mm256_set1_ps(p.rgb[0]), _mm256_set1_ps(p.rgb[1]), _mm256_set1_ps(p.rgb[2])};
  const __m256 index = _mm256_castsi256_ps(_mm256_set1_epi32(p.index));
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int y = p.lo[1]; y <= p.hi[1]; ++y) {
    const float ry = job.Y[y] - p.c[1];
    int xa = 0, xb = 0;
    if (!RowSpan(job, ry, xa, xb)) continue;
    const size_t row = static_cast<size_t>(y) * job.nx;
    const RowRange before = Cover(job, row, y, xa, xb);
    const __m256 ry2 = _mm256_set1_ps(ry * ry);
    const __m256i end = _mm256_set1_epi32(xb + 1);
    const __m256i keptLo = _mm256_set1_epi32(before.lo - 1), keptHi = _mm256_set1_epi32(before.hi + 1);
    float* power = job.power + row;
    for (int x = xa; x <= xb; x += 8) {
      const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(x), lane);
      const __m256 live = _mm256_castsi256_ps(_mm256_cmpgt_epi32(end, at));
      const __m256 kept =
          _mm256_castsi256_ps(_mm256_and_si256(_mm256_cmpgt_epi32(at, keptLo), _mm256_cmpgt_epi32(keptHi, at)));
      const __m256 rx = _mm256_sub_ps(_mm256_loadu_ps(job.X + x), cx);
      __m256 sq = _mm256_add_ps(_mm256_mul_ps(rx, rx), ry2);
      sq = _mm256_add_ps(sq, rz2);
      const __m256 d = _mm256_div_ps(_mm256_sqrt_ps(sq), radius);
      __m256 t = _mm256_sub_ps(one, d);
      t = _mm256_mul_ps(t, t);
      t = _mm256_and_ps(t, _mm256_cmp_ps(t, zero, _CMP_GT_OQ));
      __m256 pw = _mm256_mul_ps(t, density);
      pw = _mm256_andnot_ps(_mm256_cmp_ps(d, one, _CMP_GT_OQ), pw);
      const __m256 old = _mm256_loadu_ps(power + x);
      _mm256_storeu_ps(power + x, _mm256_blendv_ps(old, _mm256_add_ps(_mm256_and_ps(old, kept), pw), live));
      if (!attributes) continue;
      const __m256 positive = _mm256_and_ps(_mm256_cmp_ps(pw, zero, _CMP_GT_OQ), live);
      const __m256 fresh = _mm256_andnot_ps(kept, live);
      if (_mm256_movemask_ps(_mm256_or_ps(positive, fresh)) == 0) continue;
      const size_t i = row + static_cast<size_t>(x);
      if (job.color[0]) {
        for (int c = 0; c < 4; ++c) {
          float* plane = job.color[c] + i;
          const __m256 prior = _mm256_loadu_ps(plane);
          const __m256 base = _mm256_and_ps(prior, kept);
          const __m256 add = _mm256_add_ps(base, c < 3 ? _mm256_mul_ps(pw, rgb[c]) : pw);
          _mm256_storeu_ps(plane, _mm256_blendv_ps(prior, _mm256_blendv_ps(base, add, positive), live));
        }
      }
      if (job.weight[0]) {
        float* w0p = job.weight[0] + i;
        float* w1p = job.weight[1] + i;
        float* b0p = reinterpret_cast<float*>(job.bone[0] + i);
        float* b1p = reinterpret_cast<float*>(job.bone[1] + i);
        const __m256 pw0 = _mm256_loadu_ps(w0p), pw1 = _mm256_loadu_ps(w1p);
        const __m256 pb0 = _mm256_loadu_ps(b0p), pb1 = _mm256_loadu_ps(b1p);
        const __m256 w0 = _mm256_and_ps(pw0, kept), w1 = _mm256_and_ps(pw1, kept);
        const __m256 b0 = _mm256_and_ps(pb0, kept), b1 = _mm256_and_ps(pb1, kept);
        const __m256 stronger = _mm256_or_ps(_mm256_cmp_ps(pw, w0, _CMP_GT_OQ), _mm256_cmp_ps(pw, w1, _CMP_GT_OQ));
        const __m256 update = _mm256_and_ps(positive, stronger);
        const __m256 secondIsWeaker = _mm256_cmp_ps(w1, w0, _CMP_LE_OQ);
        const __m256 into1 = _mm256_and_ps(update, secondIsWeaker);
        const __m256 into0 = _mm256_andnot_ps(secondIsWeaker, update);
        _mm256_storeu_ps(w0p, _mm256_blendv_ps(pw0, _mm256_blendv_ps(w0, pw, into0), live));
        _mm256_storeu_ps(w1p, _mm256_blendv_ps(pw1, _mm256_blendv_ps(w1, pw, into1), live));
        _mm256_storeu_ps(b0p, _mm256_blendv_ps(pb0, _mm256_blendv_ps(b0, index, into0), live));
        _mm256_storeu_ps(b1p, _mm256_blendv_ps(pb1, _mm256_blendv_ps(b1, index, into1), live));
      }
    }
  }
}

// Marks and nudges samples [from, to] of a row eight at a time; returns the first sample left.
__attribute__((target("avx2"))) int NudgeRowAvx2(float* row, std::uint64_t* words, int from, int to, float t0,
                                                 float raised) {
  const __m256 vt0 = _mm256_set1_ps(t0), vRaised = _mm256_set1_ps(raised), step = _mm256_set1_ps(0.001f);
  int x = from;
  for (; x + 7 <= to; x += 8) {
    const __m256 pw = _mm256_loadu_ps(row + x);
    const __m256 inside = _mm256_cmp_ps(vt0, pw, _CMP_LE_OQ);
    const int mask = _mm256_movemask_ps(inside);
    if (mask == 0) continue;
    const __m256 low = _mm256_and_ps(inside, _mm256_cmp_ps(_mm256_sub_ps(pw, vt0), step, _CMP_LT_OQ));
    _mm256_storeu_ps(row + x, _mm256_blendv_ps(pw, vRaised, low));
    // The eight bits may straddle two words.
    const std::uint64_t m = static_cast<std::uint64_t>(mask);
    const int bit = x & 63;
    words[x >> 6] |= m << bit;
    if (bit > 56) words[(x >> 6) + 1] |= m >> (64 - bit);
  }
  return x;
}
#endif

// Integer part of a float, kept in a range where the box arithmetic cannot overflow; NaN
// maps far below the grid, so that a point with a NaN box touches no sample.
int ClampedToInt(float v) {
  constexpr float kLimit = 1.0e9f;
  if (!(v >= -kLimit)) return -static_cast<int>(kLimit);
  if (v > kLimit) return static_cast<int>(kLimit);
  return static_cast<int>(v);
}

void ZeroRange(float* row, int from, int to) {
  if (from <= to) std::memset(row + from, 0, static_cast<size_t>(to - from + 1) * sizeof(float));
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
#if defined(SG_FIELD_AVX2)
  _vector = useVectorKernel && CpuHasAvx2();
#endif
  const size_t slice = static_cast<size_t>(_nx) * static_cast<size_t>(_ny);
  // Padding lets vector loops run a few lanes past the last sample of the last row.
  _sliceStride = slice + 16;
  _bitsStride = static_cast<size_t>(_words) * static_cast<size_t>(_ny);

  for (int a = 0; a < 3; ++a) {
    _coord[a].resize(static_cast<size_t>(grid.n[a]) + 16);
    for (int i = 0; i < grid.n[a]; ++i) _coord[a][static_cast<size_t>(i)] = grid.Coordinate(a, i);
    std::fill(_coord[a].begin() + grid.n[a], _coord[a].end(), 0.0f);
  }

  // Power slots start all 0; attribute planes are read only on their valid ranges.
  _power.assign(_sliceStride * kPowerSlots, 0.0f);
  _bits.resize(_bitsStride * kPowerSlots);
  _color.resize(withColor ? _sliceStride * 4 * kAttributeSlots : 0);
  _weight.resize(withSkin ? _sliceStride * 2 * kAttributeSlots : 0);
  _bone.resize(withSkin ? _sliceStride * 2 * kAttributeSlots : 0);
  _powerRows.assign(Rows() * kPowerSlots, RowRange{});
  _staleRows.resize(Rows());
  _attributeRows.assign(Rows() * kAttributeSlots, RowRange{});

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
    // A sample whose single-precision d is at most 1 lies well within the widened radius.
    span.trim = std::isfinite(pt.center.x) && std::isfinite(pt.center.y) && std::isfinite(pt.center.z) &&
                pt.radius > 0.0f && pt.radius < 1.0e15f && std::isfinite(s) && s > 0.0f;
    span.trimRadius2 = pt.radius * pt.radius * 1.001f;
    span.gridX = (pt.center.x - _coord[0][0]) / s;
    span.trim = span.trim && std::isfinite(span.gridX) && std::fabs(span.gridX) < 1.0e6f;
    _spans.push_back(span);
  }
}

void MetaballFieldSlices::Produce(int z) {
  const size_t slot = Slot(z, kPowerSlots);
  float* power = _power.data() + slot * _sliceStride;
  RowRange* rows = _powerRows.data() + slot * Rows();
  // The slot still holds slice z - kPowerSlots on these ranges; samples summed now overwrite
  // them, the rest is zeroed afterwards.
  for (size_t y = 0; y < Rows(); ++y) {
    _staleRows[y] = rows[y];
    rows[y] = RowRange{};
  }
  const size_t attributeSlot = Slot(z, kAttributeSlots);
  const bool attributes = _withColor || _withSkin;
  RowRange* attributeRows = _attributeRows.data() + attributeSlot * Rows();
  if (attributes)
    for (size_t y = 0; y < Rows(); ++y) attributeRows[y] = RowRange{};

  DiscJob job;
  job.X = _coord[0].data();
  job.Y = _coord[1].data();
  job.invSpacing = 1.0f / _grid.cellSize;
  job.nx = static_cast<size_t>(_nx);
  job.power = power;
  if (_withColor)
    for (size_t c = 0; c < 4; ++c) job.color[c] = _color.data() + (attributeSlot * 4 + c) * _sliceStride;
  if (_withSkin) {
    for (size_t k = 0; k < 2; ++k) {
      job.weight[k] = _weight.data() + (attributeSlot * 2 + k) * _sliceStride;
      job.bone[k] = _bone.data() + (attributeSlot * 2 + k) * _sliceStride;
    }
  }
  job.powerRows = rows;
  job.attributeRows = attributes ? attributeRows : nullptr;
  const float zc = _coord[2][static_cast<size_t>(z)];
  for (const PointSpan& span : _spans) {
    if (z < span.lo[2] || z > span.hi[2]) continue;
    const float rz = zc - span.c[2];
    job.span = &span;
    job.rz2 = rz * rz;
#if defined(SG_FIELD_AVX2)
    if (_vector) {
      AccumulateDiscAvx2(job);
      continue;
    }
#endif
    AccumulateDiscScalar(job);
  }
  NudgeAndMark(power, _bits.data() + slot * _bitsStride, rows, _staleRows.data());
}

void MetaballFieldSlices::NudgeAndMark(float* power, std::uint64_t* bits, RowRange* rows,
                                       const RowRange* stale) const {
  const float t0 = _threshold;
  const float raised = t0 + 0.001f;
  std::memset(bits, 0, _bitsStride * sizeof(std::uint64_t));
  // Samples outside a row's range hold 0: outside for a positive threshold. Otherwise every
  // sample counts.
  const bool wholeRows = !(t0 > 0.0f);
  for (int y = 0; y < _ny; ++y) {
    RowRange& r = rows[y];
    const RowRange& old = stale[y];
    float* row = power + static_cast<size_t>(y) * static_cast<size_t>(_nx);
    if (!old.empty()) {
      if (r.empty()) {
        ZeroRange(row, old.lo, old.hi);
      } else {
        ZeroRange(row, old.lo, std::min(old.hi, r.lo - 1));
        ZeroRange(row, std::max(old.lo, r.hi + 1), old.hi);
      }
    }
    if (wholeRows) r = {0, _nx - 1};
    if (r.empty()) continue;
    std::uint64_t* words = bits + static_cast<size_t>(y) * static_cast<size_t>(_words);
    int x = r.lo;
#if defined(SG_FIELD_AVX2)
    if (_vector) x = NudgeRowAvx2(row, words, r.lo, r.hi, t0, raised);
#endif
    for (; x <= r.hi; ++x) {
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
                 _spans.capacity() * sizeof(PointSpan) +
                 (_powerRows.capacity() + _staleRows.capacity() + _attributeRows.capacity()) * sizeof(RowRange);
  for (const auto& c : _coord) bytes += c.capacity() * sizeof(float);
  return bytes;
}

}  // namespace sg
