// Fitting the light's shadow map round the casters that can shadow the view.
#include "engine/render/ShadowMap.h"

#include "engine/graphics/Camera.h"
#include "engine/math/Matrix.h"
#include "engine/math/Rotation.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

TEST(ShadowMapFit, TakesTheCastersThatCanShadowTheViewAndHoldsThem) {
  test::TestWorld t;
  Camera& camera = t.Create("Camera").AddComponent<Camera>();  // at the origin, looking along +z
  const std::array<Vector3, 8> slice = ShadowMap::ViewSlice(camera, 20.0f);
  const Quaternion down = Rot::Euler(90.0f, 0.0f, 0.0f);
  const std::vector<Bounds> casters = {
      Bounds({0.0f, 0.0f, 10.0f}, Vector3(1.0f)),    // in view
      Bounds({0.0f, 50.0f, 10.0f}, Vector3(1.0f)),   // high above the view: its shadow falls in it
      Bounds({100.0f, 0.0f, 10.0f}, Vector3(1.0f)),  // far to the side
      Bounds({0.0f, 0.0f, 30.0f}, Vector3(1.0f)),    // past the shadow distance
  };
  std::vector<std::uint8_t> drawn;
  const std::optional<ShadowMap::Fit> fit = ShadowMap::FitLight(down, slice, casters, drawn);
  ASSERT_TRUE(fit.has_value());
  EXPECT_EQ(drawn, (std::vector<std::uint8_t>{1, 1, 0, 0}));
  // Both drawn boxes lie inside the map, the near one toward the light.
  float depth[2] = {};
  for (int i = 0; i < 2; ++i) {
    const Vector4 clip = fit->worldToClip * Vector4(casters[static_cast<size_t>(i)].center, 1.0f);
    for (int k = 0; k < 3; ++k) EXPECT_LT(std::abs(clip[k]), 1.0f) << i << " axis " << k;
    depth[i] = clip.z;
  }
  EXPECT_LT(depth[1], depth[0]);
  EXPECT_GT(fit->texelWorld, 0.0f);
  EXPECT_LT(fit->texelWorld * ShadowMap::kSize, 4.0f) << "the map spans the casters, not the 23 units of the view";

  // No caster near the view: no map.
  EXPECT_FALSE(ShadowMap::FitLight(down, slice, {casters[2], casters[3]}, drawn).has_value());
  EXPECT_EQ(drawn, (std::vector<std::uint8_t>{0, 0}));
}

}  // namespace
}  // namespace sg
