#pragma once
// The proximity rule shared by clusters and cell trees when a cell is added.
#include "engine/math/Mathf.h"

namespace sg {

/// True when a new cell at position lies strictly inside radius * minDistanceCoef of an
/// existing cell at other. Only the new cell's radius counts; the coefficient enters squared.
inline bool IsTooCloseForNewCell(const Vector3& position, const Vector3& other, float radius,
                                 float minDistanceCoef) {
  return Vec::SqrMagnitude(position - other) < radius * radius * minDistanceCoef * minDistanceCoef;
}

/// False when no cell can be too close (a zero coefficient or radius): the walk over the
/// existing cells can then be skipped, since a squared distance is never below zero.
inline bool CanRejectNewCell(float radius, float minDistanceCoef) {
  return radius * radius * minDistanceCoef * minDistanceCoef > 0.0f;
}

}  // namespace sg
