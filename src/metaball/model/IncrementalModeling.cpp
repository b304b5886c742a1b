// Brush strokes visit every sample of the grid: one affine transform into the brush's space,
// one shape test and, inside the shape, one clamped add. A stroke drawn into built maps logs
// the old value of every sample it changes, and the extraction's threshold nudge that
// follows is logged with it, so that undoing restores the map exactly while keeping memory
// in proportion to what the strokes touched.
#include "metaball/model/IncrementalModeling.h"

#include "engine/core/Transform.h"

#include <bit>
#include <cmath>

namespace sg {

using Brush = IncrementalModeling::Brush;

namespace {

inline Vector3 ToBrushSpace(const Matrix4x4& m, const Vector3& p) {
  return Vector3(m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
                 m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
                 m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]);
}

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

Brush::Brush(Shape shape_, const Matrix4x4& invTransformMtx_, float fadeRadius_, float powerScale_, float sphereRadius_,
             const Vector3& boxExtents_)
    : fadeRadius(fadeRadius_),
      powerScale(powerScale_),
      invTransform(invTransformMtx_),
      sphereRadius(sphereRadius_),
      boxExtents(boxExtents_),
      shape(shape_) {}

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

inline void IncrementalModeling::SetPower(std::size_t i, float value) {
  const float old = _powerMap[i];
  if (std::bit_cast<std::uint32_t>(old) != std::bit_cast<std::uint32_t>(value)) {
    if (_recording) _recording->push_back({static_cast<std::uint32_t>(i), old});
    NoteChangedSample(i);
  }
  _powerMap[i] = value;
}

void Brush::DrawSphere(IncrementalModeling& model) const {
  const Vector3* positions = model._positionMap.data();
  const float* power = model._powerMap.data();
  const float* mask = model._powerMapMask.data();
  const std::size_t n = model._powerMap.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3 q = ToBrushSpace(invTransform, positions[i]);
    const float d = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(d < sphereRadius)) continue;
    const float w = fadeRadius <= 0.0f ? 1.0f : Clamp01((sphereRadius - d) / fadeRadius);
    model.SetPower(i, Clamp01(power[i] + w * powerScale) * mask[i]);
  }
}

void Brush::DrawBox(IncrementalModeling& model) const {
  const Vector3* positions = model._positionMap.data();
  const float* power = model._powerMap.data();
  const float* mask = model._powerMapMask.data();
  const std::size_t n = model._powerMap.size();
  const bool soft = fadeRadius > 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3 q = ToBrushSpace(invTransform, positions[i]);
    float w = 1.0f;
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
      const float a = std::fabs(q[k]);
      if (a >= boxExtents[k]) {
        inside = false;
        break;
      }
      if (soft) w *= Clamp01((boxExtents[k] - a) / fadeRadius);
    }
    if (!inside || !(w > 0.0f)) continue;
    model.SetPower(i, Clamp01(power[i] + w * powerScale) * mask[i]);
  }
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

void IncrementalModeling::ClearHistory() {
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
  const std::size_t n = _powerMap.size();
  for (std::size_t i = 0; i < n; ++i) {
    const float p = _powerMap[i];
    const float d = p - t;
    if (d >= 0.0f && d < 0.001f && std::bit_cast<std::uint32_t>(p) != std::bit_cast<std::uint32_t>(raised)) {
      log.push_back({static_cast<std::uint32_t>(i), p});
    }
  }
}

bool IncrementalModeling::Undo() {
  if (_bMapsDirty) ResetMaps();
  if (_undo.empty()) return false;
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
