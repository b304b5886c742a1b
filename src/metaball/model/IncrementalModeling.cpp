// Brush strokes visit the samples around the brush's box (the whole grid when the brush's
// transform does not invert cleanly): one affine transform into the brush's space, one shape
// test and, inside the shape, one clamped add (a sphere's rows eight samples at a time where
// the vector kernels run). A stroke drawn into built maps logs the old value of every sample
// it changes, and the extraction's threshold nudge that follows is logged with it (noted as
// the stroke draws when it follows an extraction), so that undoing restores the map exactly
// while keeping memory in proportion to what the strokes touched.
#include "metaball/model/IncrementalModeling.h"

#include "engine/core/Transform.h"
#include "engine/math/Matrix.h"
#include "metaball/builder/MetaballCpu.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SG_BRUSH_AVX2 1
#endif

namespace sg {

using Brush = IncrementalModeling::Brush;

namespace {

inline Vector3 ToBrushSpace(const Matrix4x4& m, const Vector3& p) {
  return Vector3(m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
                 m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
                 m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]);
}

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

/// Samples a brush may change: [lo, hi] per axis, in grid indices.
struct SampleBox {
  int lo[3] = {0, 0, 0};
  int hi[3] = {-1, -1, -1};
};

// The samples within two spacings of the model-space box around the brush's shape (half
// sizes `half` in brush space); the whole grid when the brush transform cannot be trusted to
// invert. Every sample outside lies well outside the shape, so a stroke visiting only these
// changes exactly the samples a visit of the whole grid changes, in the same order. The grid's
// samples lie at coordinates along each axis.
SampleBox BrushSamples(const std::vector<float> (&coordinates)[3], const int count[3], const Matrix4x4& invTransform,
                       const Vector3& half) {
  SampleBox whole;
  for (int a = 0; a < 3; ++a) whole.hi[a] = count[a] - 1;
  if (count[0] < 2 || count[1] < 2 || count[2] < 2) return whole;
  const Matrix4x4 toModel = Mat::Inverse(invTransform);
  const Matrix4x4 check = invTransform * toModel;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!(std::fabs(check[c][r] - (c == r ? 1.0f : 0.0f)) < 1e-4f)) return whole;
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(half[a])) return whole;
  Vector3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 q((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y, (corner & 4) ? half.z : -half.z);
    const Vector3 p = ToBrushSpace(toModel, q);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  SampleBox box;
  for (int a = 0; a < 3; ++a) {
    const std::vector<float>& at = coordinates[a];
    const float first = at[0];
    const float spacing = at[1] - first;
    const float last = at[static_cast<size_t>(count[a] - 1)];
    // Rounding of the brush-space test stays far below two spacings unless the coordinates
    // dwarf the spacing.
    const float scale = std::max(std::fabs(first), std::fabs(last)) + 1.0f;
    if (!(spacing > 1e-4f * scale) || !std::isfinite(lo[a]) || !std::isfinite(hi[a])) return whole;
    const float from = lo[a] - 2.0f * spacing, to = hi[a] + 2.0f * spacing;
    box.lo[a] = count[a];
    box.hi[a] = -1;
    for (int i = 0; i < count[a]; ++i) {
      const float c = at[static_cast<size_t>(i)];
      if (c < from || c > to) continue;
      box.lo[a] = std::min(box.lo[a], i);
      box.hi[a] = std::max(box.hi[a], i);
    }
  }
  return box;
}

// Calls visit(i, {x, y, z}) for every sample of the box, in increasing index order.
template <class Visit>
void ForEachSample(const SampleBox& box, const int count[3], Visit visit) {
  int at[3];
  for (at[2] = box.lo[2]; at[2] <= box.hi[2]; ++at[2])
    for (at[1] = box.lo[1]; at[1] <= box.hi[1]; ++at[1]) {
      const std::size_t row =
          (static_cast<std::size_t>(at[2]) * static_cast<std::size_t>(count[1]) + static_cast<std::size_t>(at[1])) *
          static_cast<std::size_t>(count[0]);
      for (at[0] = box.lo[0]; at[0] <= box.hi[0]; ++at[0])
        visit(row + static_cast<std::size_t>(at[0]), static_cast<const int*>(at));
    }
}

#if defined(SG_BRUSH_AVX2)
// What a sphere stroke's rows share.
struct SphereLanes {
  float shift[3];  ///< the last term of the sum that places a sample
  float radius, fadeRadius, powerScale;
  float threshold, raised;  ///< the extraction's nudge, for the changes it will raise
};

// Clamp01 in every lane: below 0 gives 0, above 1 gives 1, anything else (a NaN too) stays.
__attribute__((target("avx2"), always_inline)) inline __m256 Clamp01Lanes(__m256 v, __m256 zero, __m256 one) {
  const __m256 high = _mm256_blendv_ps(v, one, _mm256_cmp_ps(v, one, _CMP_GT_OQ));
  return _mm256_blendv_ps(high, zero, _mm256_cmp_ps(v, zero, _CMP_LT_OQ));
}

// Eight samples of a sphere stroke's row at a time, samples lo to hi of the row that starts at
// sample start, with the one-lane loop's arithmetic in its order (no fused multiply-add, the
// vector unit's square root and division round as the one-lane ones do): the same powers,
// the same changes logged in the same order. Returns the first sample left (past hi); first and last
// become the row's first and last changed samples.
template <class Change>
__attribute__((target("avx2"))) int SphereRowAvx2(const SphereLanes& k, const float* const column[3],
                                                  const float row[3], const float slice[3], float* power,
                                                  const float* mask, std::size_t start, int lo, int hi,
                                                  std::vector<Change>* log, std::vector<Change>* nudges, int& first,
                                                  int& last) {
  const __m256 radius = _mm256_set1_ps(k.radius), fade = _mm256_set1_ps(k.fadeRadius);
  const __m256 scale = _mm256_set1_ps(k.powerScale), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 threshold = _mm256_set1_ps(k.threshold), step = _mm256_set1_ps(0.001f);
  const __m256i raised = _mm256_castps_si256(_mm256_set1_ps(k.raised));
  const bool soft = !(k.fadeRadius <= 0.0f);
  __m256 rowTerm[3], sliceTerm[3], shift[3];
  for (int a = 0; a < 3; ++a) {
    rowTerm[a] = _mm256_set1_ps(row[a]);
    sliceTerm[a] = _mm256_set1_ps(slice[a]);
    shift[a] = _mm256_set1_ps(k.shift[a]);
  }
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int x = lo;
  for (; x <= hi; x += 8) {
    // The last vector's lanes past hi are left alone (their loads masked; the column terms
    // are padded).
    const bool whole = x + 7 <= hi;
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(hi - x + 1), lane);
    const std::size_t c = static_cast<std::size_t>(x - lo);
    __m256 q[3];
    for (int a = 0; a < 3; ++a)
      q[a] = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(column[a] + c), rowTerm[a]), sliceTerm[a]),
                           shift[a]);
    const __m256 d = _mm256_sqrt_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(q[0], q[0]), _mm256_mul_ps(q[1], q[1])), _mm256_mul_ps(q[2], q[2])));
    const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(d, radius, _CMP_LT_OQ), _mm256_castsi256_ps(live));
    if (_mm256_movemask_ps(inside) == 0) continue;
    const __m256 w = soft ? Clamp01Lanes(_mm256_div_ps(_mm256_sub_ps(radius, d), fade), zero, one) : one;
    float* at = power + start + static_cast<std::size_t>(x);
    const float* maskAt = mask + start + static_cast<std::size_t>(x);
    const __m256 old = whole ? _mm256_loadu_ps(at) : _mm256_maskload_ps(at, live);
    const __m256 value = _mm256_mul_ps(Clamp01Lanes(_mm256_add_ps(old, _mm256_mul_ps(w, scale)), zero, one),
                                       whole ? _mm256_loadu_ps(maskAt) : _mm256_maskload_ps(maskAt, live));
    const __m256 same = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(old), _mm256_castps_si256(value)));
    const __m256 changed = _mm256_andnot_ps(same, inside);
    const unsigned m = static_cast<unsigned>(_mm256_movemask_ps(changed));
    if (m == 0) continue;
    if (whole)
      _mm256_storeu_ps(at, _mm256_blendv_ps(old, value, changed));
    else
      _mm256_maskstore_ps(at, _mm256_castps_si256(changed), value);
    if (last < 0) first = x + std::countr_zero(m);
    last = x + 31 - std::countl_zero(m);
    float olds[8], values[8];
    _mm256_storeu_ps(olds, old);
    _mm256_storeu_ps(values, value);
    const std::uint32_t index = static_cast<std::uint32_t>(start + static_cast<std::size_t>(x));
    if (log) {
      // The changes written in place: one size check for the vector's.
      const size_t logged = log->size();
      log->resize(logged + static_cast<size_t>(std::popcount(m)));
      Change* out = log->data() + logged;
      for (unsigned b = m; b; b &= b - 1) *out++ = {index + std::countr_zero(b), olds[std::countr_zero(b)]};
    }
    if (nudges) {
      const __m256 above = _mm256_sub_ps(value, threshold);
      const __m256 band = _mm256_and_ps(_mm256_cmp_ps(above, zero, _CMP_GE_OQ), _mm256_cmp_ps(above, step, _CMP_LT_OQ));
      const __m256 notRaised = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(value), raised));
      const unsigned n = m & static_cast<unsigned>(_mm256_movemask_ps(_mm256_andnot_ps(notRaised, band)));
      for (unsigned b = n; b; b &= b - 1) nudges->push_back({index + std::countr_zero(b), values[std::countr_zero(b)]});
    }
  }
  return x;
}
#endif

}  // namespace

Brush::Brush(Shape shape_, const Matrix4x4& invTransformMtx_, float fadeRadius_, float powerScale_, float sphereRadius_,
             const Vector3& boxExtents_)
    : fadeRadius(fadeRadius_),
      powerScale(powerScale_),
      invTransform(invTransformMtx_),
      sphereRadius(sphereRadius_),
      boxExtents(boxExtents_),
      shape(shape_) {}

static_assert(std::is_nothrow_move_constructible_v<Brush>);

void Brush::Draw(IncrementalModeling& model) const {
  switch (shape) {
    case Shape::sphere:
      DrawSphere(model);
      break;
    case Shape::box:
      DrawBox(model);
      break;
  }
}

inline bool IncrementalModeling::SetPower(std::size_t i, float value) {
  const float old = _powerMap[i];
  _powerMap[i] = value;
  if (std::bit_cast<std::uint32_t>(old) == std::bit_cast<std::uint32_t>(value)) return false;
  if (_recording) _recording->push_back({static_cast<std::uint32_t>(i), old});
  return true;
}

template <class NewPower, class VectorRow>
void IncrementalModeling::DrawSamples(const int lo[3], const int hi[3], const Matrix4x4& m, NewPower newPower,
                                      VectorRow vectorRow) {
  if (lo[0] > hi[0]) return;
  const int count[3] = {_countX, _countY, _countZ};
  // A sample's place in brush space, from the grid's coordinates: the products ToBrushSpace
  // sums, taken once per column, row and slice, summed in its order.
  const float* coordinates[3] = {_gridCoordinates[0].data(), _gridCoordinates[1].data(), _gridCoordinates[2].data()};
  auto terms = [&](int axis, int j) { return coordinates[axis][j] * Vector3(m[axis][0], m[axis][1], m[axis][2]); };
  const Vector3 shift(m[3][0], m[3][1], m[3][2]);
  // (Eight more, that a vector row may read past the last column.)
  for (std::vector<float>& column : _columnTerms) column.assign(static_cast<size_t>(hi[0] - lo[0] + 1) + 8, 0.0f);
  for (int x = lo[0]; x <= hi[0]; ++x) {
    const Vector3 t = terms(0, x);
    for (int a = 0; a < 3; ++a) _columnTerms[a][static_cast<size_t>(x - lo[0])] = t[a];
  }
  int at[3];
  for (at[2] = lo[2]; at[2] <= hi[2]; ++at[2]) {
    const Vector3 slice = terms(2, at[2]);
    for (at[1] = lo[1]; at[1] <= hi[1]; ++at[1]) {
      const Vector3 row = terms(1, at[1]);
      const std::size_t start =
          (static_cast<std::size_t>(at[2]) * static_cast<std::size_t>(count[1]) + static_cast<std::size_t>(at[1])) *
          static_cast<std::size_t>(count[0]);
      // The row's first and last changed samples are noted once it is done.
      int first = 0, last = -1;
      for (int x = vectorRow(start, row, slice, first, last); x <= hi[0]; ++x) {
        const std::size_t i = start + static_cast<std::size_t>(x);
        const size_t c = static_cast<size_t>(x - lo[0]);
        const Vector3 column(_columnTerms[0][c], _columnTerms[1][c], _columnTerms[2][c]);
        const Vector3 q = ((column + row) + slice) + shift;
        float value;
        if (!newPower(i, q, value) || !SetPower(i, value)) continue;
        if (_foldNudges) NoteNudge(i, value);
        if (last < 0) first = x;
        last = x;
      }
      if (last < 0) continue;
      at[0] = first;
      NoteChangedSample(at);
      at[0] = last;
      NoteChangedSample(at);
    }
  }
}

void Brush::DrawSphere(IncrementalModeling& model) const {
  const float* power = model._powerMap.data();
  const float* mask = model._powerMapMask.data();
  const int count[3] = {model._countX, model._countY, model._countZ};
  const SampleBox box = BrushSamples(model._gridCoordinates, count, invTransform, Vector3(sphereRadius));
  auto newPower = [&](std::size_t i, const Vector3& q, float& value) {
    const float d = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(d < sphereRadius)) return false;
    const float w = fadeRadius <= 0.0f ? 1.0f : Clamp01((sphereRadius - d) / fadeRadius);
    value = Clamp01(power[i] + w * powerScale) * mask[i];
    return true;
  };
#if defined(SG_BRUSH_AVX2)
  if (MetaballCpu::VectorKernels()) {
    const Matrix4x4& m = invTransform;
    const SphereLanes lanes{{m[3][0], m[3][1], m[3][2]},  sphereRadius, fadeRadius, powerScale, model.powerThreshold,
                            model.powerThreshold + 0.001f};
    float* powers = model._powerMap.data();
    std::vector<SampleChange>* nudges = model._foldNudges ? &model._nudges : nullptr;
    model.DrawSamples(box.lo, box.hi, invTransform, newPower,
                      [&](std::size_t start, const Vector3& row, const Vector3& slice, int& first, int& last) {
                        const float rowTerms[3] = {row.x, row.y, row.z}, sliceTerms[3] = {slice.x, slice.y, slice.z};
                        const float* const columns[3] = {model._columnTerms[0].data(), model._columnTerms[1].data(),
                                                         model._columnTerms[2].data()};
                        return SphereRowAvx2(lanes, columns, rowTerms, sliceTerms, powers, mask, start, box.lo[0],
                                             box.hi[0], model._recording, nudges, first, last);
                      });
    return;
  }
#endif
  model.DrawSamples(box.lo, box.hi, invTransform, newPower,
                    [&](std::size_t, const Vector3&, const Vector3&, int&, int&) { return box.lo[0]; });
}

void Brush::DrawBox(IncrementalModeling& model) const {
  const float* power = model._powerMap.data();
  const float* mask = model._powerMapMask.data();
  const bool soft = fadeRadius > 0.0f;
  const int count[3] = {model._countX, model._countY, model._countZ};
  const SampleBox box = BrushSamples(model._gridCoordinates, count, invTransform, boxExtents);
  model.DrawSamples(
      box.lo, box.hi, invTransform,
      [&](std::size_t i, const Vector3& q, float& value) {
        float w = 1.0f;
        for (int k = 0; k < 3; ++k) {
          const float a = std::fabs(q[k]);
          if (a >= boxExtents[k]) return false;
          if (soft) w *= Clamp01((boxExtents[k] - a) / fadeRadius);
        }
        if (!(w > 0.0f)) return false;
        value = Clamp01(power[i] + w * powerScale) * mask[i];
        return true;
      },
      [&](std::size_t, const Vector3&, const Vector3&, int&, int&) { return box.lo[0]; });
}

void Brush::VisitFields(FieldVisitor& v) {
  v.Field("fadeRadius", fadeRadius);
  v.Field("powerScale", powerScale);
  v.Field("invTransform", invTransform);
  v.Field("sphereRadius", sphereRadius);
  v.Field("boxExtents", boxExtents);
  v.Field("shape", shape);
}

void IncrementalModeling::AddSphere(Transform& brushTransform, float radius, float powerScale, float fadeRadius) {
  const Matrix4x4 inv = brushTransform.worldToLocalMatrix() * transform().localToWorldMatrix();
  _redo.clear();
  ApplyStroke(Brush(Brush::Shape::sphere, inv, fadeRadius, powerScale, radius, Vector3(1.0f)), bSaveBrushHistory);
}

void IncrementalModeling::AddBox(Transform& brushTransform, const Vector3& extents, float powerScale,
                                 float fadeRadius) {
  const Matrix4x4 inv = brushTransform.worldToLocalMatrix() * transform().localToWorldMatrix();
  _redo.clear();
  ApplyStroke(Brush(Brush::Shape::box, inv, fadeRadius, powerScale, 1.0f, extents), bSaveBrushHistory);
}

void IncrementalModeling::ApplyStroke(const Brush& brush, bool save) {
  // While the maps are not built there is nothing to draw into: the replay of the first
  // mesh applies the stroke (once) when it was recorded.
  if (!_bMapsDirty) {
    UndoStep step{brush, save, {}};
    _recording = &step.changes;
    // Right after an extraction at this threshold the stroke's changes are the only ones:
    // it notes those the next extraction's nudge raises as it draws them, instead of that
    // extraction looking through its box again.
    MetaballBuilder::ChangedSamples pending;
    _foldNudges = ChangedSamples(pending) && pending.lo[0] > pending.hi[0];
    _nudges.clear();
    brush.Draw(*this);
    _recording = nullptr;
    _undo.push_back(std::move(step));
  }
  if (save) _brushHistory.push_back(brush);
  CreateMesh();
  _foldNudges = false;
}

void IncrementalModeling::Rebuild() {
  // ResetMaps replays the history once; a second pass would apply every stroke twice.
  ResetMaps();
  CreateMesh();
}

void IncrementalModeling::Awake() { _authoredStrokes = static_cast<int>(_brushHistory.size()); }

void IncrementalModeling::ClearHistory() {
  _authoredStrokes = 0;
  _brushHistory.clear();
  _undo.clear();
  _redo.clear();
}

void IncrementalModeling::InitializePowerMap() {
  // The map starts over, so the undo log does too: one step per replayed stroke.
  _undo.clear();
  _undo.reserve(_brushHistory.size());
  for (const Brush& brush : _brushHistory) {
    UndoStep& step = _undo.emplace_back(UndoStep{brush, true, {}});
    _recording = &step.changes;
    brush.Draw(*this);
    _recording = nullptr;
  }
}

void IncrementalModeling::BeforeExtraction() {
  // The extraction raises inside powers less than 0.001 above the threshold; log those
  // changes with the latest stroke, exactly as the extraction computes them.
  if (_undo.empty()) return;
  std::vector<SampleChange>& log = _undo.back().changes;
  MetaballBuilder::ChangedSamples changed;
  if (_foldNudges && ChangedSamples(changed)) {
    // The stroke just drawn noted them.
    log.insert(log.end(), _nudges.begin(), _nudges.end());
    _foldNudges = false;
    return;
  }
  const float t = powerThreshold;
  // Only the changed samples can be new to the nudge at this threshold.
  const int count[3] = {_countX, _countY, _countZ};
  SampleBox box;
  if (ChangedSamples(changed)) {
    for (int a = 0; a < 3; ++a) {
      box.lo[a] = std::max(changed.lo[a], 0);
      box.hi[a] = std::min(changed.hi[a], count[a] - 1);
    }
  } else {
    for (int a = 0; a < 3; ++a) box.hi[a] = count[a] - 1;
  }
  ForEachSample(box, count, [&](std::size_t i, const int*) {
    if (NudgeRaises(_powerMap[i], t)) log.push_back({static_cast<std::uint32_t>(i), _powerMap[i]});
  });
}

bool IncrementalModeling::Undo() {
  if (_bMapsDirty) ResetMaps();
  if (UndoCount() <= 0) return false;
  UndoStep step = std::move(_undo.back());
  _undo.pop_back();
  // Newest change first, so that a sample changed twice ends at its oldest value.
  for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) {
    _powerMap[it->index] = it->value;
    NoteChangedSample(it->index);
  }
  if (step.inHistory && !_brushHistory.empty()) _brushHistory.pop_back();
  _redo.push_back({step.brush, step.inHistory});
  CreateMesh();
  return true;
}

bool IncrementalModeling::Redo() {
  if (_redo.empty()) return false;
  const RedoStep step = _redo.back();
  _redo.pop_back();
  ApplyStroke(step.brush, step.inHistory);
  return true;
}

std::size_t IncrementalModeling::UndoByteCount() const {
  std::size_t bytes = _undo.capacity() * sizeof(UndoStep) + _redo.capacity() * sizeof(RedoStep);
  for (const UndoStep& step : _undo) bytes += step.changes.capacity() * sizeof(SampleChange);
  return bytes;
}

void IncrementalModeling::VisitFields(FieldVisitor& v) {
  ImplicitSurface::VisitFields(v);
  v.Field("bSaveBrushHistory", bSaveBrushHistory);
  v.Field("_brushHistory", _brushHistory);
}

}  // namespace sg
