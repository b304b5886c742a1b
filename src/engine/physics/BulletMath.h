#pragma once
// Conversions between the engine's math types and Bullet's (physics internals only; game code
// never includes Bullet). Both use the same quaternion and column-vector matrix conventions.
#include "engine/math/Vector.h"

#include <LinearMath/btTransform.h>

namespace sg::bt {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vector3& position, const Quaternion& rotation) {
  return btTransform(ToBt(rotation), ToBt(position));
}

}  // namespace sg::bt
