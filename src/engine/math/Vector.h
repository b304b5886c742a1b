#pragma once
// Value types of the engine's math, on glm. World space is left-handed: x right, y up,
// z forward. Matrices multiply column vectors (world = localToWorld * local).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sg {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;  ///< glm::quat(w, x, y, z): w first in the constructor
using Matrix4x4 = glm::mat4;
using Vector2Int = glm::ivec2;
using Vector3Int = glm::ivec3;

namespace Vec3 {
inline constexpr Vector3 zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 back{0.0f, 0.0f, -1.0f};
}  // namespace Vec3

}  // namespace sg
