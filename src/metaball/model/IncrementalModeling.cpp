// Brush strokes visit the samples around the brush's box (the whole grid when the brush's
// transform does not invert cleanly): one affine transform into the brush's space, one shape
// test and, inside the shape, one clamped add. A stroke drawn into built maps logs
// the old value of every sample it changes, and the extraction's threshold nudge that
// follows is logged with it, so that undoing restores the map exactly while keeping memory
// in proportion to what the strokes touched.
#include "metaball/model/IncrementalModeling.h"

#include "engine/core/Transform.h"
#include "engine/math/Matrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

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
// changes exactly the samples a visit of the whole grid changes, in the same order.
SampleBox BrushSamples(std::span<const Vector3> positions, const int count[3], const Matrix4x4& invTransform,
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
  // Sample coordinates along each axis: x at index x, y at x = 0 of row y, z at the slice start.
  const size_t stride[3] = {1, static_cast<size_t>(count[0]),
                            static_cast<size_t>(count[0]) * static_cast<size_t>(count[1])};
  SampleBox box;
  for (int a = 0; a < 3; ++a) {
    const float first = positions[0][a];
    const float spacing = positions[stride[a]][a] - first;
    const float last = positions[stride[a] * static_cast<size_t>(count[a] - 1)][a];
    // Rounding of the brush-space test stays far below two spacings unless the coordinates
    // dwarf the spacing.
    const float scale = std::max(std::fabs(first), std::fabs(last)) + 1.0f;
    if (!(spacing > 1e-4f * scale) || !std::isfinite(lo[a]) || !std::isfinite(hi[a])) return whole;
    const float from = lo[a] - 2.0f * spacing, to = hi[a] + 2.0f * spacing;
    box.lo[a] = count[a];
    box.hi[a] = -1;
    for (int i = 0; i < count[a]; ++i) {
      const float c = positions[stride[a] * static_cast<size_t>(i)][a];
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

template <class NewPower>
void IncrementalModeling::DrawSamples(const int lo[3], const int hi[3], const Matrix4x4& m, NewPower newPower) {
  if (lo[0] > hi[0]) return;
  const int count[3] = {_countX, _countY, _countZ};
  // A sample's place in brush space, from the grid's coordinates: the products ToBrushSpace
  // sums, taken once per column, row and slice, summed in its order.
  const float* coordinates[3] = {_gridCoordinates[0].data(), _gridCoordinates[1].data(), _gridCoordinates[2].data()};
  auto terms = [&](int axis, int j) { return coordinates[axis][j] * Vector3(m[axis][0], m[axis][1], m[axis][2]); };
  const Vector3 shift(m[3][0], m[3][1], m[3][2]);
  _columnTerms.resize(static_cast<size_t>(hi[0] - lo[0] + 1));
  for (int x = lo[0]; x <= hi[0]; ++x) _columnTerms[static_cast<size_t>(x - lo[0])] = terms(0, x);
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
      for (int x = lo[0]; x <= hi[0]; ++x) {
        const std::size_t i = start + static_cast<std::size_t>(x);
        const Vector3 q = ((_columnTerms[static_cast<size_t>(x - lo[0])] + row) + slice) + shift;
        float value;
        if (!newPower(i, q, value) || !SetPower(i, value)) continue;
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
  const SampleBox box = BrushSamples(model._positionMap, count, invTransform, Vector3(sphereRadius));
  model.DrawSamples(box.lo, box.hi, invTransform, [&](std::size_t i, const Vector3& q, float& value) {
    const float d = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(d < sphereRadius)) return false;
    const float w = fadeRadius <= 0.0f ? 1.0f : Clamp01((sphereRadius - d) / fadeRadius);
    value = Clamp01(power[i] + w * powerScale) * mask[i];
    return true;
  });
}

void Brush::DrawBox(IncrementalModeling& model) const {
  const float* power = model._powerMap.data();
  const float* mask = model._powerMapMask.data();
  const bool soft = fadeRadius > 0.0f;
  const int count[3] = {model._countX, model._countY, model._countZ};
  const SampleBox box = BrushSamples(model._positionMap, count, invTransform, boxExtents);
  model.DrawSamples(box.lo, box.hi, invTransform, [&](std::size_t i, const Vector3& q, float& value) {
    float w = 1.0f;
    for (int k = 0; k < 3; ++k) {
      const float a = std::fabs(q[k]);
      if (a >= boxExtents[k]) return false;
      if (soft) w *= Clamp01((boxExtents[k] - a) / fadeRadius);
    }
    if (!(w > 0.0f)) return false;
    value = Clamp01(power[i] + w * powerScale) * mask[i];
    return true;
  });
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
    brush.Draw(*this);
    _recording = nullptr;
    _undo.push_back(std::move(step));
  }
  if (save) _brushHistory.push_back(brush);
  CreateMesh();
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
  const float t = powerThreshold;
  const float raised = t + 0.001f;
  // Only the changed samples can be new to the nudge at this threshold.
  const int count[3] = {_countX, _countY, _countZ};
  SampleBox box;
  MetaballBuilder::ChangedSamples changed;
  if (ChangedSamples(changed)) {
    for (int a = 0; a < 3; ++a) {
      box.lo[a] = std::max(changed.lo[a], 0);
      box.hi[a] = std::min(changed.hi[a], count[a] - 1);
    }
  } else {
    for (int a = 0; a < 3; ++a) box.hi[a] = count[a] - 1;
  }
  ForEachSample(box, count, [&](std::size_t i, const int*) {
    const float p = _powerMap[i];
    const float d = p - t;
    if (d >= 0.0f && d < 0.001f && std::bit_cast<std::uint32_t>(p) != std::bit_cast<std::uint32_t>(raised)) {
      log.push_back({static_cast<std::uint32_t>(i), p});
    }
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
