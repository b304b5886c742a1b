// Slice-by-slice field accumulation. Each point visits only the rows of its box of influence
// that meet its sphere; samples it skips are those whose field is exactly 0, so the sums are
// the same as those of a pass over the whole box. Powers are never cleared between slices:
// each row keeps the range of samples that hold this slice's sums, and a sample that a point
// reaches first starts from 0 in the register instead of from memory.
#include "metaball/builder/MetaballFieldSlices.h"

#include "metaball/builder/MetaballBitRows.h"
#include "metaball/builder/MetaballCpu.h"
#include "metaball/builder/MetaballWait.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SG_FIELD_AVX2 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#define SG_FIELD_SSE2 1
#endif

namespace sg {

namespace {

using RowRange = MetaballFieldSlices::RowRange;
using PointSpan = MetaballFieldSlices::PointSpan;

/// One point's rows within one slice, with what the field needs there.
struct DiscJob {
  const PointSpan* span = nullptr;
  std::int32_t spanIndex = 0;
  const float* X = nullptr;  ///< sample x coordinates
  const float* Y = nullptr;  ///< sample y coordinates
  float rz2 = 0.0f;          ///< squared z offset of the slice from the centre
  float invSpacing = 0.0f;
  size_t nx = 0;
  float* power = nullptr;         ///< the slice
  RowRange* powerRows = nullptr;  ///< valid samples per row, grown here
  /// Where the visited rows are listed and their field values kept (null: not wanted).
  MetaballFieldSlices::RowVisit* visits = nullptr;  ///< room for a visit of every row of every point
  size_t visitCount = 0;
  float* fields = nullptr;
  size_t fieldUsed = 0;
  size_t fieldLimit = 0;
};

// Samples of row y that the point may reach: its box, cut to the sphere where that is safe.
// The cut keeps every sample whose single-precision d can be at most 1 (a widened radius and
// spare samples on each side, enough to cover truncation instead of floor and ceil), so the
// samples it drops all get exactly 0.
[[gnu::always_inline]] inline bool RowSpan(const DiscJob& job, float ry, int& xa, int& xb) {
  const PointSpan& p = *job.span;
  xa = p.lo[0];
  xb = p.hi[0];
  if (!p.trim) return true;
  const float rest = p.trimRadius2 - (ry * ry + job.rz2);
  if (!(rest >= 0.0f)) return false;
  const float half = std::sqrt(rest) * job.invSpacing;
  const float first = p.gridX - half - 3.0f;
  const float last = p.gridX + half + 3.0f;
  if (first > static_cast<float>(xb) || last < static_cast<float>(xa)) return false;
  if (first > static_cast<float>(xa)) xa = static_cast<int>(first);
  if (last < static_cast<float>(xb)) xb = static_cast<int>(last);
  return true;
}

void ZeroRange(float* row, int from, int to) {
  if (from <= to) std::memset(row + from, 0, static_cast<size_t>(to - from + 1) * sizeof(float));
}

// Grows row y's valid range by [xa, xb] and returns the range valid before: samples outside
// it start from 0 instead of their old contents. A gap between the two is zeroed, so that the
// range stays one piece.
[[gnu::always_inline]] inline RowRange Cover(const DiscJob& job, size_t row, int y, int xa, int xb) {
  RowRange& r = job.powerRows[y];
  const RowRange before = r;
  if (r.empty()) {
    r = {xa, xb};
  } else {
    if (xb < r.lo - 1) ZeroRange(job.power + row, xb + 1, r.lo - 1);
    if (xa > r.hi + 1) ZeroRange(job.power + row, r.hi + 1, xa - 1);
    r.lo = std::min(r.lo, xa);
    r.hi = std::max(r.hi, xb);
  }
  return before;
}

// Lists the row visit and returns where its field values go, or null when they are not kept
// (not wanted, or the slice's store is full: the values are then computed again).
[[gnu::always_inline]] inline float* ListVisit(DiscJob& job, int y, int xa, int xb) {
  if (!job.visits) return nullptr;
  MetaballFieldSlices::RowVisit visit{job.spanIndex, y, xa, xb, -1};
  float* out = nullptr;
  const size_t length = static_cast<size_t>(xb - xa + 1 + 7) & ~size_t{7};
  if (job.fieldUsed + length <= job.fieldLimit) {
    visit.field = static_cast<std::int32_t>(job.fieldUsed);
    out = job.fields + job.fieldUsed;
    job.fieldUsed += length;
  }
  job.visits[job.visitCount++] = visit;
  return out;
}

// The field of one point at a sample: d = |p - c| / r, 0 beyond 1, else max((1 - d)^2, 0)
// times the density (a NaN d gives 0); the squared length sums x, y, z in that order.
[[gnu::always_inline]] inline float FieldAt(const PointSpan& p, float x, float ry2, float rz2) {
  const float rx = x - p.c[0];
  float sq = rx * rx + ry2;
  sq = sq + rz2;
  const float d = std::sqrt(sq) / p.radius;
  float t = 1.0f - d;
  t = t * t;
  const float v = (t > 0.0f ? t : 0.0f) * p.density;
  return d > 1.0f ? 0.0f : v;
}

// Adds the point's field to the samples of its rows (and keeps the values, when wanted).
void AccumulateDiscScalar(DiscJob& job) {
  const PointSpan& p = *job.span;
  for (int y = p.lo[1]; y <= p.hi[1]; ++y) {
    const float ry = job.Y[y] - p.c[1];
    int xa = 0, xb = 0;
    if (!RowSpan(job, ry, xa, xb)) continue;
    const size_t row = static_cast<size_t>(y) * job.nx;
    const RowRange before = Cover(job, row, y, xa, xb);
    float* out = ListVisit(job, y, xa, xb);
    const float ry2 = ry * ry;
    for (int x = xa; x <= xb; ++x) {
      const float pw = FieldAt(p, job.X[x], ry2, job.rz2);
      const size_t i = row + static_cast<size_t>(x);
      job.power[i] = (before.Contains(x) ? job.power[i] : 0.0f) + pw;
      if (out) out[x - xa] = pw;
    }
  }
}

#if defined(SG_FIELD_AVX2)

// RowSpan of rows y0 to y0 + 7 at once, the same operations lane by lane; a row the point
// does not reach gets xa > xb. Worked out ahead of the rows, so that a row's samples need not
// wait for its square root.
__attribute__((target("avx2"))) void RowSpansAvx2(const DiscJob& job, int y0, std::int32_t* xa, std::int32_t* xb) {
  const PointSpan& p = *job.span;
  const __m256i boxLo = _mm256_set1_epi32(p.lo[0]), boxHi = _mm256_set1_epi32(p.hi[0]);
  if (!p.trim) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xa), boxLo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xb), boxHi);
    return;
  }
  const __m256 loF = _mm256_set1_ps(static_cast<float>(p.lo[0])), hiF = _mm256_set1_ps(static_cast<float>(p.hi[0]));
  const __m256 ry = _mm256_sub_ps(_mm256_loadu_ps(job.Y + y0), _mm256_set1_ps(p.c[1]));
  const __m256 rest =
      _mm256_sub_ps(_mm256_set1_ps(p.trimRadius2), _mm256_add_ps(_mm256_mul_ps(ry, ry), _mm256_set1_ps(job.rz2)));
  const __m256 half = _mm256_mul_ps(_mm256_sqrt_ps(rest), _mm256_set1_ps(job.invSpacing));
  const __m256 spare = _mm256_set1_ps(3.0f), gridX = _mm256_set1_ps(p.gridX);
  const __m256 first = _mm256_sub_ps(_mm256_sub_ps(gridX, half), spare);
  const __m256 last = _mm256_add_ps(_mm256_add_ps(gridX, half), spare);
  // Not reached: !(rest >= 0), first > hi or last < lo.
  const __m256 missed =
      _mm256_or_ps(_mm256_cmp_ps(rest, _mm256_setzero_ps(), _CMP_NGE_UQ),
                   _mm256_or_ps(_mm256_cmp_ps(first, hiF, _CMP_GT_OQ), _mm256_cmp_ps(last, loF, _CMP_LT_OQ)));
  __m256i a =
      _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(boxLo), _mm256_castsi256_ps(_mm256_cvttps_epi32(first)),
                                           _mm256_cmp_ps(first, loF, _CMP_GT_OQ)));
  __m256i b =
      _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(boxHi), _mm256_castsi256_ps(_mm256_cvttps_epi32(last)),
                                           _mm256_cmp_ps(last, hiF, _CMP_LT_OQ)));
  const __m256i gone = _mm256_castps_si256(missed);
  a = _mm256_or_si256(_mm256_andnot_si256(gone, a), _mm256_and_si256(gone, _mm256_set1_epi32(1)));
  b = _mm256_andnot_si256(gone, b);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(xa), a);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(xb), b);
}

// The point's fields at samples x to x + 7 of a row, lane by lane as FieldAt.
struct DiscLanes {
  __m256 cx, rz2, radius, density, one, zero;
};
__attribute__((target("avx2"), always_inline)) inline __m256 FieldLanes(const DiscLanes& k, const float* X, int x,
                                                                        __m256 ry2) {
  const __m256 rx = _mm256_sub_ps(_mm256_loadu_ps(X + x), k.cx);
  __m256 sq = _mm256_add_ps(_mm256_mul_ps(rx, rx), ry2);
  sq = _mm256_add_ps(sq, k.rz2);
  const __m256 d = _mm256_div_ps(_mm256_sqrt_ps(sq), k.radius);
  __m256 t = _mm256_sub_ps(k.one, d);
  t = _mm256_mul_ps(t, t);
  t = _mm256_and_ps(t, _mm256_cmp_ps(t, k.zero, _CMP_GT_OQ));
  const __m256 pw = _mm256_mul_ps(t, k.density);
  return _mm256_andnot_ps(_mm256_cmp_ps(d, k.one, _CMP_GT_OQ), pw);
}

// Eight samples at a time, the same operations lane by lane as AccumulateDiscScalar (no fused
// multiply-add: the target adds AVX2 only). The last vector of a row leaves the lanes past the
// row's last sample as they are (the buffers are padded for the loads).
__attribute__((target("avx2"))) void AccumulateDiscAvx2(DiscJob& job) {
  const PointSpan& p = *job.span;
  DiscLanes k;
  k.cx = _mm256_set1_ps(p.c[0]);
  k.rz2 = _mm256_set1_ps(job.rz2);
  k.radius = _mm256_set1_ps(p.radius);
  k.density = _mm256_set1_ps(p.density);
  k.one = _mm256_set1_ps(1.0f);
  k.zero = _mm256_setzero_ps();
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  std::int32_t spanA[8], spanB[8];
  for (int y = p.lo[1]; y <= p.hi[1]; ++y) {
    const int r = (y - p.lo[1]) & 7;
    if (r == 0) RowSpansAvx2(job, y, spanA, spanB);
    const int xa = spanA[r], xb = spanB[r];
    if (xa > xb) continue;
    const float ry = job.Y[y] - p.c[1];
    const size_t row = static_cast<size_t>(y) * job.nx;
    const RowRange before = Cover(job, row, y, xa, xb);
    float* out = ListVisit(job, y, xa, xb);
    const __m256 ry2 = _mm256_set1_ps(ry * ry);
    const __m256i keptLo = _mm256_set1_epi32(before.lo - 1), keptHi = _mm256_set1_epi32(before.hi + 1);
    float* power = job.power + row;
    int x = xa;
    for (; x + 7 <= xb; x += 8) {
      const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(x), lane);
      const __m256 kept =
          _mm256_castsi256_ps(_mm256_and_si256(_mm256_cmpgt_epi32(at, keptLo), _mm256_cmpgt_epi32(keptHi, at)));
      const __m256 pw = FieldLanes(k, job.X, x, ry2);
      _mm256_storeu_ps(power + x, _mm256_add_ps(_mm256_and_ps(_mm256_loadu_ps(power + x), kept), pw));
      if (out) _mm256_storeu_ps(out + (x - xa), pw);
    }
    if (x <= xb) {
      const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(x), lane);
      const __m256 live = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(xb + 1), at));
      const __m256 kept =
          _mm256_castsi256_ps(_mm256_and_si256(_mm256_cmpgt_epi32(at, keptLo), _mm256_cmpgt_epi32(keptHi, at)));
      const __m256 pw = FieldLanes(k, job.X, x, ry2);
      const __m256 old = _mm256_loadu_ps(power + x);
      _mm256_storeu_ps(power + x, _mm256_blendv_ps(old, _mm256_add_ps(_mm256_and_ps(old, kept), pw), live));
      if (out) _mm256_storeu_ps(out + (x - xa), pw);
    }
  }
}

// Marks and nudges samples [from, to] of a row eight at a time, the last few among lanes that
// are left as they are (the rows are padded for the loads); returns the first sample left.
__attribute__((target("avx2"))) int NudgeRowAvx2(float* row, std::uint64_t* words, int from, int to, float t0,
                                                 float raised) {
  const __m256 vt0 = _mm256_set1_ps(t0), vRaised = _mm256_set1_ps(raised), step = _mm256_set1_ps(0.001f);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i end = _mm256_set1_epi32(to + 1);
  int x = from;
  for (; x <= to; x += 8) {
    const __m256 pw = _mm256_loadu_ps(row + x);
    __m256 inside = _mm256_cmp_ps(vt0, pw, _CMP_LE_OQ);
    if (x + 7 > to)
      inside = _mm256_and_ps(
          inside, _mm256_castsi256_ps(_mm256_cmpgt_epi32(end, _mm256_add_epi32(_mm256_set1_epi32(x), lane))));
    // No branch on whether any lane is inside: rows go from outside to inside and back, which
    // a branch would mispredict; a vector with none stores what it loaded and marks nothing.
    const std::uint64_t m = static_cast<std::uint64_t>(_mm256_movemask_ps(inside));
    const __m256 low = _mm256_and_ps(inside, _mm256_cmp_ps(_mm256_sub_ps(pw, vt0), step, _CMP_LT_OQ));
    _mm256_storeu_ps(row + x, _mm256_blendv_ps(pw, vRaised, low));
    // The eight bits may straddle two words (the second one only when it holds a marked sample,
    // so never past the row).
    const int bit = x & 63;
    words[x >> 6] |= m << bit;
    if (bit > 56 && (m >> (64 - bit)) != 0) words[(x >> 6) + 1] |= m >> (64 - bit);
  }
  return x;
}
#endif

// States of a shared field's slice (see SumSliceOnce).
constexpr std::uint8_t kSliceNotSummed = 0, kSliceBeingSummed = 1, kSliceSummed = 2;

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
                                const MetaballMeshOptions& options) {
  const bool withColor = options.withColor, withSkin = options.withSkin;
  // Slots keep 0 outside their rows' ranges from build to build: the last build's stay while
  // the slices keep their size. Attributes are written before they are read.
  const size_t ringFloats = (static_cast<size_t>(grid.n[0]) * static_cast<size_t>(grid.n[1]) + 16) * kPowerSlots;
  const bool keep = _nx == grid.n[0] && _ny == grid.n[1] && _power.size() == ringFloats &&
                    _powerRows.size() == static_cast<size_t>(grid.n[1]) * kPowerSlots;
  Layout(grid, points, powerThreshold, options);
  _shared = nullptr;
  _keepFields = withColor || withSkin;
  if (!keep) {
    _power.assign(_sliceStride * kPowerSlots, 0.0f);
    _powerRows.assign(Rows() * kPowerSlots, RowRange{});
  }
  _bits.resize(_bitsStride * kPowerSlots);
  for (int k = 0; k < kPowerSlots; ++k) {
    _ringPower[k] = _power.data() + static_cast<size_t>(k) * _sliceStride;
    _ringBits[k] = _bits.data() + static_cast<size_t>(k) * _bitsStride;
  }
  _ends.resize(_bitsStride);
  _color.resize(withColor ? _sliceStride * 4 * kAttributeSlots : 0);
  _bones.resize(withSkin ? _sliceStride * kAttributeSlots : 0);
  _staleRows.resize(Rows() * kPowerSlots);
  // Field values kept per slice: two per sample, enough for points that overlap twice over;
  // rows beyond that are computed again when their attributes are summed.
  KeepFields(kFieldSlots);
  for (int k = 0; k < kFieldSlots; ++k) {
    _slotVisits[k] = {};
    _slotFields[k] = nullptr;
  }
}

void MetaballFieldSums::KeepFields(size_t slots) {
  _fieldLimit = _keepFields ? 2 * static_cast<size_t>(_nx) * static_cast<size_t>(_ny) : 0;
  // Never fewer lists than before: a shared field's slice count moves with the slabs' layout,
  // and lists dropped now would be allocated again when it grows back.
  if (_visits.size() < slots) _visits.resize(slots);
  if (_fields.size() < slots) _fields.resize(slots);
  for (auto& f : _fields) f.resize(_fieldLimit + 8);
  // Room for every row of every point: a slice never visits more, so that a field that sweeps
  // slabs of changing slices allocates nothing once it has seen these points.
  size_t rows = 0;
  if (_keepFields)
    for (const PointSpan& span : _spans) rows += static_cast<size_t>(span.hi[1] - span.lo[1] + 1);
  for (auto& v : _visits) v.resize(rows);
  _visitCount.assign(slots, 0);
}

void MetaballSharedSlices::Begin(const MetaballSampleGrid& grid,
                                 std::span<const MetaballBuilder::MetaballPointInfo> points, float powerThreshold,
                                 const MetaballMeshOptions& options, std::span<const int> slices) {
  const bool withColor = options.withColor, withSkin = options.withSkin;
  const size_t slots = slices.size();
  const bool sameLayout = !_slotOf.empty() && _nx == grid.n[0] && _ny == grid.n[1] &&
                          _powerRows.size() == static_cast<size_t>(grid.n[1]) * slots;
  Layout(grid, points, powerThreshold, options);
  _keepFields = withColor || withSkin;
  _slotOf.assign(static_cast<size_t>(_nz), -1);
  for (size_t i = 0; i < slots; ++i) _slotOf[static_cast<size_t>(slices[i])] = static_cast<std::int32_t>(i);
  // A slot keeps 0 outside its rows' ranges from build to build, whichever slice it held.
  if (!sameLayout || _power.size() != _sliceStride * slots) {
    _power.assign(_sliceStride * slots, 0.0f);
    _powerRows.assign(Rows() * slots, RowRange{});
  }
  _bits.resize(_bitsStride * slots);
  _staleRows.resize(Rows() * slots);
  KeepFields(slots);
  if (_sliceStateCount < slots) {
    _sliceStates = std::make_unique<std::atomic<std::uint8_t>[]>(slots);
    _sliceStateCount = slots;
  }
  for (size_t i = 0; i < slots; ++i) _sliceStates[i].store(kSliceNotSummed, std::memory_order_relaxed);
}

void MetaballFieldSums::Layout(const MetaballSampleGrid& grid,
                               std::span<const MetaballBuilder::MetaballPointInfo> points, float powerThreshold,
                               const MetaballMeshOptions& options) {
  _grid = grid;
  _nx = grid.n[0];
  _ny = grid.n[1];
  _nz = grid.n[2];
  _words = (_nx + 63) / 64;
  _threshold = powerThreshold;
  _withColor = options.withColor;
  _withSkin = options.withSkin;
#if defined(SG_FIELD_AVX2)
  _vector = useVectorKernel && MetaballCpu::VectorKernels();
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

  // Boxes of influence: h + 1 + floor((c - center - r) / s) to h + 1 + ceil((c - center + r) / s).
  _spans.clear();
  _spans.reserve(points.size());
  _spanSlices.clear();
  _spanSlices.reserve(points.size());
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
    span.trimRadius2 = pt.radius * pt.radius * 1.001f;
    span.gridX = (pt.center.x - _coord[0][0]) / s;
    span.trim = std::isfinite(pt.center.x) && std::isfinite(pt.center.y) && std::isfinite(pt.center.z) &&
                pt.radius > 0.0f && pt.radius < 1.0e15f && std::isfinite(s) && s > 0.0f && std::isfinite(span.gridX) &&
                std::fabs(span.gridX) < 1.0e6f;
    _spans.push_back(span);
    _spanSlices.push_back(
        {static_cast<std::uint32_t>(span.lo[2]), static_cast<std::uint32_t>(span.hi[2] - span.lo[2])});
  }
}

void MetaballFieldSlices::ComputeSlice(int z) {
  if (_shared && _shared->Holds(z)) {
    UseSharedSlice(z);
    return;
  }
  const size_t slot = Slot(z, kPowerSlots), fieldSlot = Slot(z, kFieldSlots);
  _ringPower[slot] = _power.data() + slot * _sliceStride;
  _ringBits[slot] = _bits.data() + slot * _bitsStride;
  _slotFields[fieldSlot] = _fields[fieldSlot].data();
  SumSlice(z, slot, fieldSlot);
  _slotVisits[fieldSlot] = Visits(fieldSlot);
}

void MetaballFieldSums::SumSlice(int z, size_t slot, size_t fieldSlot) {
  float* power = _power.data() + slot * _sliceStride;
  RowRange* rows = _powerRows.data() + slot * Rows();
  RowRange* stale = _staleRows.data() + slot * Rows();
  // The slot still holds an earlier slice on these ranges; samples summed now overwrite them,
  // the rest is zeroed afterwards.
  for (size_t y = 0; y < Rows(); ++y) {
    stale[y] = rows[y];
    rows[y] = RowRange{};
  }
  DiscJob job;
  job.X = _coord[0].data();
  job.Y = _coord[1].data();
  job.invSpacing = 1.0f / _grid.cellSize;
  job.nx = static_cast<size_t>(_nx);
  job.power = power;
  job.powerRows = rows;
  if (_keepFields) {
    job.visits = _visits[fieldSlot].data();
    job.fields = _fields[fieldSlot].data();
    job.fieldLimit = _fieldLimit;
  }
  const float zc = _coord[2][static_cast<size_t>(z)];
  // The points that reach the slice, a block at a time and in order: listed without a branch
  // per point (whether a point reaches a slice is hard to predict).
  constexpr size_t kBlock = 256;
  std::int32_t reaching[kBlock];
  const std::uint32_t uz = static_cast<std::uint32_t>(z);
  for (size_t base = 0; base < _spans.size(); base += kBlock) {
    const size_t blockEnd = std::min(_spans.size(), base + kBlock);
    size_t count = 0;
    for (size_t q = base; q < blockEnd; ++q) {
      const SliceRange r = _spanSlices[q];
      reaching[count] = static_cast<std::int32_t>(q);
      count += uz - r.first <= r.count ? 1 : 0;
    }
    for (size_t k = 0; k < count; ++k) {
      const size_t q = static_cast<size_t>(reaching[k]);
      const PointSpan& span = _spans[q];
      const float rz = zc - span.c[2];
      job.span = &span;
      job.spanIndex = static_cast<std::int32_t>(q);
      job.rz2 = rz * rz;
#if defined(SG_FIELD_AVX2)
      if (_vector) {
        AccumulateDiscAvx2(job);
        continue;
      }
#endif
      AccumulateDiscScalar(job);
    }
  }
  _visitCount[fieldSlot] = job.visitCount;
  NudgeAndMark(power, _bits.data() + slot * _bitsStride, rows, stale);
}

void MetaballSharedSlices::SumSliceOnce(int z) {
  // Each slice has its visits' own slot (slices are summed on several threads at once).
  const size_t slot = Slot(z);
  std::atomic<std::uint8_t>& state = _sliceStates[slot];
  for (int spins = 0;; ++spins) {
    std::uint8_t seen = state.load(std::memory_order_acquire);
    if (seen == kSliceSummed) return;
    if (seen == kSliceNotSummed && state.compare_exchange_strong(seen, kSliceBeingSummed, std::memory_order_acquire)) {
      try {
        SumSlice(z, slot, slot);
      } catch (...) {
        // Another reader sums it then (or fails the same way) rather than waiting for ever.
        state.store(kSliceNotSummed, std::memory_order_release);
        throw;
      }
      state.store(kSliceSummed, std::memory_order_release);
      return;
    }
    MetaballWait::Pause(spins);
  }
}

void MetaballFieldSlices::UseSharedSlice(int z) {
  _shared->SumSliceOnce(z);
  // The slot itself is left as it was (its ranges still describe it).
  const size_t slot = Slot(z, kPowerSlots);
  _ringPower[slot] = _shared->Power(z);
  _ringBits[slot] = _shared->Bits(z);
  const size_t fieldSlot = Slot(z, kFieldSlots);
  _slotVisits[fieldSlot] = _shared->SliceVisits(z);
  _slotFields[fieldSlot] = _shared->SliceFields(z);
}

void MetaballFieldSlices::ComputeSliceAttributes(int z, bool onlyEdgesBelow) {
  if (!_withColor && !_withSkin) return;
  using BitRows::EdgeStartMask;
  using BitRows::NextSample;
  const size_t words = static_cast<size_t>(_words);
  const size_t nx = static_cast<size_t>(_nx);
  const std::uint64_t* bits = Bits(z);
  const std::uint64_t* below = z > 0 ? Bits(z - 1) : nullptr;
  const std::uint64_t* above = z + 1 < _nz && !onlyEdgesBelow ? Bits(z + 1) : nullptr;
  const size_t slot = Slot(z, kAttributeSlots);
  float* color = _withColor ? _color.data() + slot * _sliceStride * 4 : nullptr;
  SampleBones* bones = _withSkin ? _bones.data() + slot * _sliceStride : nullptr;

  // The ends of crossing edges along x, y and z; their sums start at 0.
  for (int y = 0; y < _ny; ++y) {
    const std::uint64_t* row = bits + static_cast<size_t>(y) * words;
    std::uint64_t* ends = _ends.data() + static_cast<size_t>(y) * words;
    const size_t rowStart = static_cast<size_t>(y) * nx;
    std::uint64_t carry = 0;
    for (int w = 0; w < _words; ++w) {
      const std::uint64_t cur = row[w];
      const std::uint64_t alongX = (cur ^ NextSample(row, w, _words)) & EdgeStartMask(w, _nx);
      std::uint64_t e = onlyEdgesBelow ? 0 : alongX | (alongX << 1) | carry;
      carry = alongX >> 63;
      if (y > 0 && !onlyEdgesBelow) e |= cur ^ (row - words)[w];
      if (y + 1 < _ny && !onlyEdgesBelow) e |= cur ^ row[words + static_cast<size_t>(w)];
      if (below) e |= cur ^ below[static_cast<size_t>(y) * words + static_cast<size_t>(w)];
      if (above) e |= cur ^ above[static_cast<size_t>(y) * words + static_cast<size_t>(w)];
      ends[w] = e;
      for (std::uint64_t m = e; m;) {
        const size_t i = rowStart + static_cast<size_t>(w) * 64 + static_cast<size_t>(std::countr_zero(m));
        m &= m - 1;
        if (color) color[4 * i] = color[4 * i + 1] = color[4 * i + 2] = color[4 * i + 3] = 0.0f;
        if (bones) bones[i] = SampleBones{};
      }
    }
  }

  // The visits in the order they were summed (points in order), their positive fields at the
  // ends: colour sums and the two strongest points.
  const size_t fieldSlot = Slot(z, kFieldSlots);
  const std::span<const RowVisit> visits = _slotVisits[fieldSlot];
  const float* fields = _slotFields[fieldSlot];
  const float zc = _coord[2][static_cast<size_t>(z)];
  if (color && bones) {
    AddAtEnds<true, true>(visits, fields, zc, color, bones);
  } else if (color) {
    AddAtEnds<true, false>(visits, fields, zc, color, bones);
  } else {
    AddAtEnds<false, true>(visits, fields, zc, color, bones);
  }
}

template <bool kColor, bool kBones>
void MetaballFieldSlices::AddAtEnds(std::span<const RowVisit> visits, const float* fields, float zc, float* color,
                                    SampleBones* bones) const {
  const size_t words = static_cast<size_t>(_words);
  for (const RowVisit& v : visits) {
    const std::uint64_t* ends = _ends.data() + static_cast<size_t>(v.y) * words;
    const int wa = v.xa >> 6, wb = v.xb >> 6;
    const PointSpan& p = _spans[static_cast<size_t>(v.span)];
    const size_t rowStart = static_cast<size_t>(v.y) * static_cast<size_t>(_nx);
    // Where sample x's kept value lies: fields[keptAt + x].
    const bool kept = fields && v.field >= 0;
    const std::ptrdiff_t keptAt = static_cast<std::ptrdiff_t>(v.field) - v.xa;
#if defined(SG_FIELD_SSE2)
    const __m128 tint = _mm_setr_ps(p.rgb[0], p.rgb[1], p.rgb[2], 1.0f);
#endif
    for (int w = wa; w <= wb; ++w) {
      std::uint64_t e = ends[w] & BitRows::Span(w == wa ? v.xa & 63 : 0, w == wb ? v.xb & 63 : 63);
      while (e) {
        const int x = w * 64 + std::countr_zero(e);
        e &= e - 1;
        float pw = 0.0f;
        if (kept) [[likely]] {
          pw = fields[keptAt + x];
        } else {
          const float ry = _coord[1][static_cast<size_t>(v.y)] - p.c[1];
          const float rz = zc - p.c[2];
          pw = FieldAt(p, _coord[0][static_cast<size_t>(x)], ry * ry, rz * rz);
        }
        const size_t i = rowStart + static_cast<size_t>(x);
        if constexpr (kColor) {
          float* c = color + 4 * i;
#if defined(SG_FIELD_SSE2)
          // Only positive fields count; the others add +0, which leaves a sum as it is (a sum
          // that starts at +0 is never -0). The power's own sum multiplies by 1: the same four sums.
          const __m128 vpw = _mm_set1_ps(pw);
          const __m128 add = _mm_and_ps(_mm_mul_ps(vpw, tint), _mm_cmpgt_ps(vpw, _mm_setzero_ps()));
          _mm_storeu_ps(c, _mm_add_ps(_mm_loadu_ps(c), add));
#else
          if (pw > 0.0f) {
            c[0] = c[0] + pw * p.rgb[0];
            c[1] = c[1] + pw * p.rgb[1];
            c[2] = c[2] + pw * p.rgb[2];
            c[3] = c[3] + pw;
          }
#endif
        }
        if constexpr (kBones) {
          // Keep the two strongest points: replace the weaker one. Weights are never negative,
          // so a field that is not positive changes nothing.
          SampleBones& b = bones[i];
          if (pw > b.weight0 || pw > b.weight1) {
            if (b.weight1 <= b.weight0) {
              b.weight1 = pw;
              b.bone1 = p.index;
            } else {
              b.weight0 = pw;
              b.bone0 = p.index;
            }
          }
        }
      }
    }
  }
}

void MetaballFieldSums::NudgeAndMark(float* power, std::uint64_t* bits, RowRange* rows, const RowRange* stale) const {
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

std::size_t MetaballFieldSums::SumsByteCount() const {
  size_t bytes = _power.capacity() * sizeof(float) + _bits.capacity() * sizeof(std::uint64_t) +
                 _spans.capacity() * sizeof(PointSpan) + _spanSlices.capacity() * sizeof(SliceRange) +
                 (_powerRows.capacity() + _staleRows.capacity()) * sizeof(RowRange) +
                 _visitCount.capacity() * sizeof(size_t);
  for (const auto& c : _coord) bytes += c.capacity() * sizeof(float);
  for (const auto& v : _visits) bytes += v.capacity() * sizeof(RowVisit);
  for (const auto& f : _fields) bytes += f.capacity() * sizeof(float);
  return bytes;
}

std::size_t MetaballFieldSlices::ByteCount() const {
  return SumsByteCount() + _color.capacity() * sizeof(float) + _bones.capacity() * sizeof(SampleBones) +
         _ends.capacity() * sizeof(std::uint64_t);
}

std::size_t MetaballSharedSlices::ByteCount() const {
  return SumsByteCount() + _slotOf.capacity() * sizeof(std::int32_t) +
         _sliceStateCount * sizeof(std::atomic<std::uint8_t>);
}

}  // namespace sg
