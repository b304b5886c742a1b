#pragma once
// The directional light's shadow map: one square depth texture drawn from the light through an
// orthographic projection. The projection is fitted round the casters that fall inside the
// part of the view that receives shadows (the view up to the shadow distance), so a small scene
// gets fine texels and a large one never more than that slice of the view.
#include "engine/math/Geometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sg {

class Camera;

class ShadowMap {
 public:
  static constexpr int kSize = 1024;  ///< texels on a side

  ShadowMap() = default;
  ~ShadowMap();
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  /// Makes the depth texture and its framebuffer on first use; false when GL refuses them.
  bool Ensure();
  unsigned texture() const { return _texture; }
  unsigned framebuffer() const { return _framebuffer; }

  struct Fit {
    Matrix4x4 worldToClip{1.0f};  ///< world to the map's clip space (-1..1 on every axis)
    float texelWorld = 0.0f;      ///< world units per texel
  };
  /// The eight corners of the camera's view from its near plane out to distance (world units).
  static std::array<Vector3, 8> ViewSlice(const Camera& camera, float distance);
  /// Fits the map round the casters' world boxes that overlap the slice seen from the light;
  /// drawn[i] says whether caster i falls in the map. None when no caster does.
  static std::optional<Fit> FitLight(const Quaternion& lightRotation, const std::array<Vector3, 8>& slice,
                                     const std::vector<Bounds>& casters, std::vector<std::uint8_t>& drawn);

 private:
  unsigned _texture = 0;
  unsigned _framebuffer = 0;
};

}  // namespace sg
